# Start-up group of SetupFormsDxe: publication of the form sets, the lookup protocols, the
# display flags and "PlatformSupport", the management-mode messages and the
# system-information strings.
set(_dir ${CMAKE_CURRENT_LIST_DIR})
set(SETUP_FORMS_START_SOURCES
    ${_dir}/start_up.cpp ${_dir}/form_packages.cpp ${_dir}/lookup_protocols.cpp ${_dir}/string_key_lookup.cpp
    ${_dir}/display_flags.cpp ${_dir}/platform_support.cpp ${_dir}/platform_queries.cpp ${_dir}/feature_codes.cpp
    ${_dir}/smm_messages.cpp ${_dir}/key_text.cpp ${_dir}/smbios_record.cpp ${_dir}/system_info_text.cpp
    ${_dir}/system_info_walk.cpp ${_dir}/system_info.cpp)
add_library(setup_forms_start STATIC ${SETUP_FORMS_START_SOURCES})
velk_firmware_target(setup_forms_start)
target_link_libraries(setup_forms_start PUBLIC velk_fwlib)
# The form and string packages are attached by tests/setup_forms (setup_forms_hii_attach).
