# launcher_embed_resources(TARGET): once TARGET is linked, writes the interface string tables and
# the two font resources from assets/ into its executable with packforge. Every build of the
# launcher carries them; settings and the image pack are the publisher's and come later.
set(LAUNCHER_STRINGS_FILE ${CMAKE_CURRENT_LIST_DIR}/../assets/strings.txt)
set(LAUNCHER_FONT_TRAJANPRO ${CMAKE_CURRENT_LIST_DIR}/../assets/fonts/Quattrocento-Regular.otf)
set(LAUNCHER_FONT_NECKAR ${CMAKE_CURRENT_LIST_DIR}/../assets/fonts/Lemonada-Regular.otf)

function(launcher_embed_resources target)
    add_dependencies(${target} packforge)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND packforge strings $<TARGET_FILE:${target}> ${LAUNCHER_STRINGS_FILE}
        COMMAND packforge fonts $<TARGET_FILE:${target}>
                TRAJANPRO=${LAUNCHER_FONT_TRAJANPRO} NECKAR=${LAUNCHER_FONT_NECKAR}
        COMMENT "Embedding strings and fonts into ${target}"
        VERBATIM)
    # The resources are written after linking, so a changed asset must relink the target.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
        ${LAUNCHER_STRINGS_FILE} ${LAUNCHER_FONT_TRAJANPRO} ${LAUNCHER_FONT_NECKAR})
endfunction()
