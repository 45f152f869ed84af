# JUCE's Turtle writer gives the maintainer's e-mail as a bare IRI, which hosts resolve against
# the bundle's folder ("file:///.../Sombrix2.lv2/name@host"). Rewrites it as a mailto: IRI in
# every Turtle file of a bundle; the VST3's e-mail field keeps the plain address.
#   cmake -DBUNDLE=<bundle folder> -DEMAIL=<address> -P lv2-mbox-mailto.cmake
if(NOT BUNDLE OR NOT EMAIL)
    message(FATAL_ERROR "usage: cmake -DBUNDLE=<bundle folder> -DEMAIL=<address> -P lv2-mbox-mailto.cmake")
endif()

file(GLOB turtles "${BUNDLE}/*.ttl")
foreach(turtle IN LISTS turtles)
    file(READ "${turtle}" text)
    string(REPLACE "foaf:mbox <${EMAIL}>" "foaf:mbox <mailto:${EMAIL}>" rewritten "${text}")
    if(NOT rewritten STREQUAL text)
        file(WRITE "${turtle}" "${rewritten}")
    endif()
endforeach()
