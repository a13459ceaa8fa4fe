# launcher_embed_resources(TARGET): once TARGET is linked, writes the interface string tables and
# the two font resources from assets/ into its executable with packforge. Every build of the
# launcher carries them; settings are the publisher's and come later.
# launcher_embed_skin(TARGET): the same for the default skin's image pack (assets/skin/png/pack),
# which a publisher may replace with "packforge skin".
set(LAUNCHER_STRINGS_FILE ${CMAKE_CURRENT_LIST_DIR}/../assets/strings.txt)
set(LAUNCHER_FONT_TRAJANPRO ${CMAKE_CURRENT_LIST_DIR}/../assets/fonts/Quattrocento-Regular.otf)
set(LAUNCHER_FONT_NECKAR ${CMAKE_CURRENT_LIST_DIR}/../assets/fonts/Lemonada-Regular.otf)
set(LAUNCHER_SKIN_PACK_DIR ${CMAKE_CURRENT_LIST_DIR}/../assets/skin/png/pack)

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

function(launcher_embed_skin target)
    add_dependencies(${target} packforge)
    file(GLOB pictures CONFIGURE_DEPENDS ${LAUNCHER_SKIN_PACK_DIR}/*.png)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND packforge skin $<TARGET_FILE:${target}> ${LAUNCHER_SKIN_PACK_DIR}
        COMMENT "Embedding the default skin into ${target}"
        VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${pictures})
endfunction()
