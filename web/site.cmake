# site.cmake: finishes the site in SITE_DIR, run by cmake -P once the page's
# files and the program are there: renders the app icons from the game's
# icon (SVG, with rsvg-convert at RSVG, then packed by OPTIPNG, which keeps
# every pixel and drops all that is not one), and writes the service worker
# with the list of the site's files and a cache name made from their
# contents.
set(svg ${SOURCE_DIR}/data/quarryfuse.svg)
foreach(size 192 512)
  execute_process(COMMAND ${RSVG} -w ${size} -h ${size} ${svg} -o ${SITE_DIR}/icon-${size}.png
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The maskable icon: the same picture on the title's ground, inside the
# middle 80 % that every mask shape keeps.
file(READ ${svg} picture)
string(REGEX REPLACE ".*<svg[^>]*viewBox=\"([^\"]*)\"[^>]*>(.*)</svg>.*" "\\1" view_box "${picture}")
string(REGEX REPLACE ".*<svg[^>]*>(.*)</svg>.*" "\\1" shapes "${picture}")
file(WRITE ${SITE_DIR}/maskable.svg
  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">"
  "<rect width=\"512\" height=\"512\" fill=\"#004000\"/>"
  "<svg x=\"102\" y=\"102\" width=\"308\" height=\"308\" viewBox=\"${view_box}\">${shapes}</svg></svg>\n")
execute_process(COMMAND ${RSVG} -w 512 -h 512 ${SITE_DIR}/maskable.svg -o ${SITE_DIR}/icon-maskable-512.png
                COMMAND_ERROR_IS_FATAL ANY)
# The home screen icon of iPhones and iPads, which round its corners
# themselves and show any transparency as black: the same opaque picture.
execute_process(COMMAND ${RSVG} -w 180 -h 180 ${SITE_DIR}/maskable.svg -o ${SITE_DIR}/apple-touch-icon.png
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${SITE_DIR}/maskable.svg)
foreach(icon icon-192 icon-512 icon-maskable-512 apple-touch-icon)
  execute_process(COMMAND ${OPTIPNG} -quiet -o2 -strip all ${SITE_DIR}/${icon}.png
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The service worker, named by the build.
file(GLOB files RELATIVE ${SITE_DIR} ${SITE_DIR}/*)
list(REMOVE_ITEM files sw.js.in sw.js)
list(SORT files)
set(contents "")
set(listed "'./'")
foreach(name ${files})
  file(SHA256 ${SITE_DIR}/${name} sum)
  string(APPEND contents "${name} ${sum}\n")
  string(APPEND listed ", '${name}'")
endforeach()
string(SHA256 build "${contents}")
string(SUBSTRING ${build} 0 16 BUILD)
set(FILES ${listed})
configure_file(${SITE_DIR}/sw.js.in ${SITE_DIR}/sw.js @ONLY)
file(REMOVE ${SITE_DIR}/sw.js.in)
