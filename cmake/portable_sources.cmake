# The portable sources of each unit, named once: the host build, the DOS build,
# the DOS compile check and the fuzz build all take them from here. A new source
# file of shared/, tagwrite/ or twconfig/ is added to its list below.
get_filename_component(tagwright_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set(portable_shared_sources config_block.cpp file_manager_contract.cpp path_helpers.cpp)
# The pass itself stands at the top of tagwrite/; the describers live in a folder
# per family (pictures, sounds, titles; on the host also video, discs, programs,
# fonts, documents, packages).
set(portable_tagwrite_sources
    archive_import.cpp dispatcher.cpp header_reader.cpp pictures/image_describers.cpp keyboard_injection.cpp
    listing_lookup.cpp listing_rules.cpp main.cpp pictures/modern_pictures.cpp sounds/modern_sounds.cpp
    titles/module_titles.cpp kind_actions.cpp merges.cpp pass_protocol.cpp titles/sauce.cpp
    sounds/sound_describers.cpp startup.cpp tenths.cpp text_reader.cpp text_writer.cpp)
# The kinds of today's Linux areas (video, AAC sound, WEBP, TIFF, disc images,
# chip tunes, song tags, Windows programs, fonts): built for the host only, since
# a DOS area holds none of them and TAGWRITE's DOS segment has no room for them.
set(tagwrite_host_only_sources
    titles/host_chip_tunes.cpp discs/host_disc_images.cpp video/host_iso_media.cpp host_kind_helpers.cpp
    pictures/host_pictures.cpp video/host_video.cpp text_fields.cpp
    fonts/font_names.cpp
    programs/exe_layout.cpp programs/self_extracting.cpp programs/version_resource.cpp
    sounds/song_tags.cpp)
# Host-only kinds whose files hold packed bytes (documents, packages): they call
# the host's libraries (zlib, liblzma, libzstd, the ZIP reader that PKUNZIP.EXE
# uses too), so they are host code through and through and no DOS check compiles them.
set(tagwrite_host_library_sources
    documents/document_text.cpp documents/office_documents.cpp documents/pdf.cpp documents/pdf_security.cpp
    documents/xml_fields.cpp documents/zip_members.cpp host_unpack.cpp packages/deb.cpp packages/package_description.cpp
    packages/package_import.cpp packages/rpm.cpp)
set(portable_twconfig_sources line_editor.cpp main.cpp main_menu.cpp option_screens.cpp program.cpp screen_kit.cpp)

list(TRANSFORM portable_shared_sources PREPEND ${tagwright_root}/shared/)
list(TRANSFORM portable_tagwrite_sources PREPEND ${tagwright_root}/tagwrite/)
list(TRANSFORM tagwrite_host_only_sources PREPEND ${tagwright_root}/tagwrite/)
list(TRANSFORM tagwrite_host_library_sources PREPEND ${tagwright_root}/tagwrite/)
list(TRANSFORM portable_twconfig_sources PREPEND ${tagwright_root}/twconfig/)
# Each program's main.cpp, which the host builds apart from the unit's library.
set(tagwrite_main ${tagwright_root}/tagwrite/main.cpp)
set(twconfig_main ${tagwright_root}/twconfig/main.cpp)
