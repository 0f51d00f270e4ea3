# The page's preloaded files: the script with the files it includes (content/demoscript and
# content/*.dsc) at the top, the generated pictures under data/. The music is fetched on its own;
# the hidden progress bar needs a switch the page never gives. FILES.stamp is touched only when
# something was added, changed or removed, so the page is linked again only then.
# Run as cmake -DCONTENT=<dir> -DDATA=<dir> -DFILES=<dir> -P files.cmake.
cmake_minimum_required(VERSION 3.20)
if(NOT EXISTS ${DATA}/.generated)
  message(FATAL_ERROR "${DATA} holds no generated data: make web generates it (zolm-mkdata)")
endif()

file(GLOB scripts ${CONTENT}/*.dsc)
file(GLOB pictures LIST_DIRECTORIES false ${DATA}/*)
list(FILTER pictures EXCLUDE REGEX "/(\\.[^/]*|music\\.ogg|secret\\.ppm)$")

set(wanted "")
set(changed FALSE)
foreach(source ${CONTENT}/demoscript ${scripts} ${pictures})
  get_filename_component(name ${source} NAME)
  if(source IN_LIST pictures)
    set(name data/${name})
  endif()
  list(APPEND wanted ${name})
  set(target ${FILES}/${name})
  if(EXISTS ${target})
    file(SHA256 ${source} new)
    file(SHA256 ${target} old)
    if(new STREQUAL old)
      continue()
    endif()
  endif()
  configure_file(${source} ${target} COPYONLY)
  set(changed TRUE)
endforeach()

file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE ${FILES} ${FILES}/*)
foreach(name ${present})
  if(NOT name IN_LIST wanted)
    file(REMOVE ${FILES}/${name})
    set(changed TRUE)
  endif()
endforeach()

if(changed OR NOT EXISTS ${FILES}.stamp)
  file(TOUCH ${FILES}.stamp)
endif()
