# Corrects what JUCE's Turtle writer tells LV2 hosts, after it has written a bundle's Turtle:
#   - the maintainer's foaf:mbox, which it gives as a bare IRI that hosts resolve against the
#     bundle's folder ("file:///.../Sombrix2.lv2/name@host"), becomes a mailto: IRI (the VST3's
#     e-mail field keeps the plain address);
#   - the UI's ui:noUserResize, which it writes into the UI's own ui.ttl only, is repeated in the
#     manifest: Ardour 7 reads a UI's features from the manifest alone, and without it lets the
#     user resize the window and then only ever grows it to the editor's requests.
#   cmake -DBUNDLE=<bundle folder> -DEMAIL=<address> -P lv2-host-declarations.cmake
if(NOT BUNDLE OR NOT EMAIL)
    message(FATAL_ERROR "usage: cmake -DBUNDLE=<bundle folder> -DEMAIL=<address> -P lv2-host-declarations.cmake")
endif()

function(rewrite_turtle turtle from to)
    file(READ "${turtle}" text)
    string(FIND "${text}" "${to}" already)
    if(already EQUAL -1)
        string(REPLACE "${from}" "${to}" rewritten "${text}")
        file(WRITE "${turtle}" "${rewritten}")
    endif()
endfunction()

rewrite_turtle("${BUNDLE}/dsp.ttl" "foaf:mbox <${EMAIL}>" "foaf:mbox <mailto:${EMAIL}>")

file(READ "${BUNDLE}/ui.ttl" ui)
if(ui MATCHES "lv2:optionalFeature[^;.]*ui:noUserResize")
    rewrite_turtle("${BUNDLE}/manifest.ttl" "\ta ui:X11UI ;\n" "\ta ui:X11UI ;\n\tlv2:optionalFeature ui:noUserResize ;\n")
endif()
