# The folder to publish: the linked page from FROM (index.html, index.js, index.wasm, and
# index.data gzip-compressed, which the page unpacks) and MUSIC as data/music.ogg.
# Run as cmake -DFROM=<dir> -DMUSIC=<file> -DTO=<dir> -P publish.cmake.
cmake_minimum_required(VERSION 3.20)
file(MAKE_DIRECTORY ${TO}/data)
file(COPY ${FROM}/index.html ${FROM}/index.js ${FROM}/index.wasm DESTINATION ${TO})
# -n: no name or time stamp inside, so the same data gives the same bytes.
execute_process(COMMAND gzip -9 -n -c ${FROM}/index.data OUTPUT_FILE ${TO}/index.data RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip could not compress ${FROM}/index.data")
endif()
configure_file(${MUSIC} ${TO}/data/music.ogg COPYONLY)
# Copies keep their sources' times (or are skipped when unchanged): the build judges by the time
# of writing.
file(TOUCH ${TO}/index.html ${TO}/index.js ${TO}/index.wasm ${TO}/index.data ${TO}/data/music.ogg)
