# Checks what a user gets: MODE=install installs the build BIN under
# WORK/stage/usr as a packager would (DESTDIR); MODE=deb makes the .deb with
# CPack and unpacks it. Either way every file must be in its place and nothing
# else there, and the programs must run from there.
# cmake -DMODE=install|deb -DBIN=... -DSOURCE=... -DWORK=... -DID=... -DSIZES=16,22,...
#       -DVERSION=... -P package_check.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" SIZES "${SIZES}")

function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "${message}")
endfunction()

function(run_or_fail)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(JOIN " " command ${ARGN})
    fail("${command} failed (${status}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

if(MODE STREQUAL "install")
  set(root ${WORK}/root)
  set(ENV{DESTDIR} ${root})
  run_or_fail(${CMAKE_COMMAND} --install ${BIN} --prefix /usr)
elseif(MODE STREQUAL "deb")
  run_or_fail(cpack -G DEB --config ${BIN}/CPackConfig.cmake -B ${WORK})
  file(GLOB debs ${WORK}/*.deb)
  list(LENGTH debs found)
  if(NOT found EQUAL 1)
    fail("cpack left ${found} .deb files in ${WORK}, not one: ${debs}")
  endif()
  foreach(field Package Version Section Depends)
    run_or_fail(dpkg-deb --field ${debs} ${field})
    string(STRIP "${out}" ${field})
  endforeach()
  if(NOT Package STREQUAL "qtr5" OR NOT Version STREQUAL VERSION OR NOT Section STREQUAL "misc")
    fail("the .deb says package '${Package}', version '${Version}', section '${Section}'; "
         "expected qtr5, ${VERSION}, misc")
  endif()
  # Found by dpkg-shlibdeps from what the programs link: Qt for the window,
  # zlib for the runner's PNGs.
  foreach(library libqt6widgets6 libqt6gui6 libqt6core6 zlib1g libc6)
    if(NOT Depends MATCHES "(^|, )${library} \\(")
      fail("the .deb's Depends does not name ${library}: ${Depends}")
    endif()
  endforeach()
  set(root ${WORK}/root)
  run_or_fail(dpkg-deb -x ${debs} ${root})
else()
  fail("MODE must be install or deb, not '${MODE}'")
endif()

# Exactly these files: a tool or test binary that starts to install shows here.
set(expected usr/bin/qtr5 usr/bin/qtr5-run usr/share/applications/${ID}.desktop
    usr/share/metainfo/${ID}.metainfo.xml usr/share/icons/hicolor/scalable/apps/${ID}.svg)
foreach(size ${SIZES})
  list(APPEND expected usr/share/icons/hicolor/${size}x${size}/apps/${ID}.png)
endforeach()
list(SORT expected)
file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
list(SORT found)
if(NOT found STREQUAL expected)
  set(missing ${expected})
  list(REMOVE_ITEM missing ${found})
  set(extra ${found})
  list(REMOVE_ITEM extra ${expected})
  string(JOIN "\n  " missing ${missing})
  string(JOIN "\n  " extra ${extra})
  fail("installed files differ under ${root}:\nmissing:\n  ${missing}\nnot expected:\n  ${extra}")
endif()

# Each PNG is as large as the folder it sits in says (width and height in its
# header, bytes 16 to 23).
foreach(size ${SIZES})
  set(png ${root}/usr/share/icons/hicolor/${size}x${size}/apps/${ID}.png)
  file(READ ${png} header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 16 dimensions)
  string(SUBSTRING "${dimensions}" 0 8 w)
  string(SUBSTRING "${dimensions}" 8 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  if(NOT header MATCHES "^89504e47" OR NOT w EQUAL size OR NOT h EQUAL size)
    fail("${png} is not a ${size}x${size} PNG (${w}x${h})")
  endif()
endforeach()

foreach(program qtr5 qtr5-run)
  run_or_fail(${root}/usr/bin/${program} --version)
  if(NOT out STREQUAL "${program} ${VERSION}\n")
    fail("${program} --version printed '${out}', not '${program} ${VERSION}'")
  endif()
endforeach()
run_or_fail(${root}/usr/bin/qtr5-run --quiet ${SOURCE}/scenarios/power_on.qtr)

if(MODE STREQUAL "install")
  run_or_fail(desktop-file-validate ${root}/usr/share/applications/${ID}.desktop)
  if(out MATCHES "error|warning")
    fail("desktop-file-validate: ${out}")
  endif()
  run_or_fail(appstreamcli validate --no-net ${root}/usr/share/metainfo/${ID}.metainfo.xml)
  # The newest release named in the metadata is this version.
  file(READ ${root}/usr/share/metainfo/${ID}.metainfo.xml metainfo)
  if(NOT metainfo MATCHES "<release version=\"([^\"]*)\"" OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
    fail("the metainfo's newest release is '${CMAKE_MATCH_1}', not ${VERSION}: add it")
  endif()
endif()
