# Makes the page's service worker from its template (site/sw.js): the list of the site's files
# and the build's version, a digest of all of them, so that a new build is a new version.
#
#   cmake -DSITE=<the built site> -DTEMPLATE=<sw.js> -DOUTPUT=<site>/sw.js -P service_worker.cmake
#
# Every file below SITE but the service worker itself is listed, and "./" for the page.
file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(digests "")
set(listed "\"./\"")
foreach(file IN LISTS files)
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND listed ", \"${file}\"")
endforeach()
file(READ ${TEMPLATE} template)
string(SHA256 version "${template}${digests}")
string(SUBSTRING ${version} 0 16 version)
string(REPLACE "@VERSION@" ${version} worker "${template}")
string(REPLACE "\"@FILES@\"" "${listed}" worker "${worker}")
file(WRITE ${OUTPUT}.new "${worker}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
