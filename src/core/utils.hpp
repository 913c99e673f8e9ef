#pragma once
// Small utilities that belong to no larger module: clamping a colour
// component and the date text of HTTP headers.

#include <ctime>
#include <string>

// 0 below 0, 255 above 255, else v.
int clamp_to_byte(int v);

// The time in UTC in the form of HTTP "Date" headers (RFC 1123), for example
// "Sun, 06 Nov 1994 08:49:37 GMT"; now when no time is given.
std::string get_http_datetime();
std::string get_http_datetime(std::time_t t);
