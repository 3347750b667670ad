# The program's web addresses, fixed at configure time:
#   POGODA_INFORMER_URL  the weather picture (a PNG) the button fetches, over plain HTTP
#   POGODA_FORECAST_URL  the forecast page a double click on the picture opens in the browser
#   POGODA_CITY_URL      the city website the About window opens in the browser
# The defaults lie under a domain reserved for examples: such a build is a demonstration build,
# and its release says so (POGODA_DEMO_BUILD).
set(POGODA_INFORMER_URL "http://informer.example.org/tobolsk/4.png" CACHE STRING
    "Address of the weather informer image (plain http://HOST[:PORT]/PATH)")
set(POGODA_FORECAST_URL "http://forecast.example.org/tobolsk" CACHE STRING
    "Address of the forecast page opened by a double click on the picture")
set(POGODA_CITY_URL "http://tobolsk.example.org/" CACHE STRING
    "Address of the city website opened from the About window")

# pogoda_check_url(VARIABLE SCHEMES): the address must be SCHEME://HOST[:PORT]/PATH with a host
# name or IPv4 address, a port from 1 to 65535 and a path of URL characters (no spaces, quotes,
# backslashes or semicolons: the address becomes a C string literal and a CMake list item).
function(pogoda_check_url variable schemes)
  set(url "${${variable}}")
  string(REPLACE ";" "|" scheme_re "${schemes}")
  string(REPLACE ";" "://, " scheme_text "${schemes}")
  set(valid OFF)
  if(url MATCHES "^(${scheme_re})://[A-Za-z0-9]([-A-Za-z0-9.]*[A-Za-z0-9])?(:([0-9]+))?/[-A-Za-z0-9._~%/:@?=&+,]*$")
    set(valid ON)
    if(NOT CMAKE_MATCH_3 STREQUAL "" AND (CMAKE_MATCH_4 LESS 1 OR CMAKE_MATCH_4 GREATER 65535))
      set(valid OFF)
    endif()
  endif()
  if(NOT valid)
    message(FATAL_ERROR
      "${variable} is '${url}', which is not an address of the form ${scheme_text}://HOST[:PORT]/PATH "
      "(a host name or IPv4 address, a port from 1 to 65535, a path of URL characters without "
      "spaces, quotes, backslashes or semicolons). The program fetches its picture over plain "
      "HTTP only.")
  endif()
endfunction()

pogoda_check_url(POGODA_INFORMER_URL "http")
pogoda_check_url(POGODA_FORECAST_URL "http;https")
pogoda_check_url(POGODA_CITY_URL "http;https")

string(REGEX REPLACE "^http://([^:/]+).*" "\\1" POGODA_INFORMER_HOST "${POGODA_INFORMER_URL}")
string(TOLOWER "${POGODA_INFORMER_HOST}" POGODA_INFORMER_HOST)
if(POGODA_INFORMER_HOST MATCHES "(^|\\.)example(\\.(com|net|org))?$")
  set(POGODA_DEMO_BUILD ON)
  message(STATUS "Demonstration build: the informer address ${POGODA_INFORMER_URL} is an example "
                 "address; set POGODA_INFORMER_URL to a real informer's (see the README)")
else()
  set(POGODA_DEMO_BUILD OFF)
endif()
