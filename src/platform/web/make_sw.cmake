# Writes the site's service worker, SITE_DIR/sw.js, from TEMPLATE: the list
# of every file of the site (all but sw.js itself) and a version that is a
# digest of their contents, so that a build with any file changed gets a new
# worker and a new cache. Run after every build of the site:
#   cmake -DSITE_DIR=DIR -DTEMPLATE=sw.js.in -P make_sw.cmake
if(NOT IS_DIRECTORY "${SITE_DIR}" OR NOT EXISTS "${TEMPLATE}")
  message(FATAL_ERROR "make_sw.cmake: SITE_DIR (${SITE_DIR}) and TEMPLATE (${TEMPLATE}) are needed")
endif()
file(GLOB_RECURSE files RELATIVE "${SITE_DIR}" "${SITE_DIR}/*")
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(digests "")
set(names "")
foreach(name IN LISTS files)
  file(SHA256 "${SITE_DIR}/${name}" digest)
  string(APPEND digests "${name} ${digest}\n")
  string(APPEND names "'${name}', ")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 ZWERPEL_SITE_VERSION)
string(REGEX REPLACE ", $" "" ZWERPEL_SITE_FILES "${names}")
configure_file("${TEMPLATE}" "${SITE_DIR}/sw.js" @ONLY)
