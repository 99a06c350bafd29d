# The reverse-DNS application id from the web address's host (https://pixtarn.example.org -> org.example.pixtarn),
# which names the desktop entry, the icon and the AppStream component.
string(REGEX REPLACE "^[A-Za-z]+://([^/:?#]+).*$" "\\1" _pixtarn_host "${PIXTARN_AUTHOR_WEB_ADDRESS}")
string(TOLOWER "${_pixtarn_host}" _pixtarn_host)
string(REGEX REPLACE "^www\\." "" _pixtarn_host "${_pixtarn_host}")
# Hyphens are allowed in host names but not in D-Bus-style ids.
string(REPLACE "-" "_" _pixtarn_host "${_pixtarn_host}")
string(REPLACE "." ";" _pixtarn_labels "${_pixtarn_host}")
list(REVERSE _pixtarn_labels)
list(LENGTH _pixtarn_labels _pixtarn_label_count)
# AppStream wants at least three parts; a bare domain gets the program's name.
if(_pixtarn_label_count LESS 3)
    list(APPEND _pixtarn_labels pixtarn)
endif()
list(JOIN _pixtarn_labels "." PIXTARN_APP_ID)
