#!/bin/bash
# Refreshes po/kel.pot from the texts marked in the sources and merges it
# into every catalogue. Run after a marked text changes. Translators' notes
# are the "// TRANSLATORS:" comments just above a marked text.
set -euo pipefail
cd "$(dirname "$0")/.."
xgettext --from-code=UTF-8 --keyword=N_ --keyword=Tr --add-comments=TRANSLATORS: --package-name=kel --package-version=0.91 \
  --msgid-bugs-address=maintainers@kel.invalid --no-location --sort-output \
  -o po/kel.pot $(grep -rl 'N_(' src --include='*.cpp' | sort)
for po in po/*.po; do msgmerge --quiet --update --backup=none --no-location --sort-output "$po" po/kel.pot; done
