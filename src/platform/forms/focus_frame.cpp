#include "platform/forms/focus_frame.h"

namespace kel::platform {

void FocusFrame::AddPaintState(PaintState& st) const {
  st.Add(static_cast<uint64_t>(Width));
  st.Add(static_cast<uint64_t>(Height));
}

void FocusFrame::PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const {
  constexpr int kThick = 2;
  // The four edges, each cut to the clip once; dots of two pixels along the
  // outline, dark between them so the frame shows on light and dark alike.
  const Rect edges[4] = {{ox, oy, Width, kThick},
                         {ox, oy + Height - kThick, Width, kThick},
                         {ox, oy + kThick, kThick, Height - 2 * kThick},
                         {ox + Width - kThick, oy + kThick, kThick, Height - 2 * kThick}};
  const Rect bounds = clip.Intersect(Rect{0, 0, frame.Width(), frame.Height()});
  for (const Rect& e : edges) {
    const Rect r = e.Intersect(bounds);
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x)
        frame.Set(x, y, (((x - ox) + (y - oy)) / 2) % 2 == 0 ? kDot : kGap);
  }
}

}  // namespace kel::platform
