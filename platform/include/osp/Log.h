// Application logging: one record per call, with the caller's signature text
// and source line. Formats take printf conversions; "%S" is wide text.
#pragma once

void __App_info(const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void __App_exception(const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#define AppLog(...) __App_info(__PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)
#define AppLogException(...) __App_exception(__PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)
