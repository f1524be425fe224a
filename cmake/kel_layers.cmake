# The layers' header folders, one of links per layer, so a layer sees only
# its own headers and those below it. Shared by the desktop build and the
# browser's (web/CMakeLists.txt); KEL_SRC is the game's src folder.
function(kel_layer_includes name)
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(entry ${ARGN})
    get_filename_component(dir ${root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${KEL_SRC}/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()
  set(KEL_LAYER_ROOT_${name} ${root} PARENT_SCOPE)
endfunction()
kel_layer_includes(rules core store platform/random.h)
kel_layer_includes(draw core store platform play render)
kel_layer_includes(app core store platform play render app)
