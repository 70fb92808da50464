/*
 * Turns result codes into printable names by searching a fixed table, and formats a hexadecimal
 * text for codes the table lacks. Callers get a pointer they must not free.
 */
#include "osp/Result.h"

#include <cstdio>

namespace {

struct Named {
  result code;
  const char* name;
};

// A code added to the platform needs a row here, or it prints as unknown. The order matters only
// if two rows share a code, as the first match wins.
constexpr Named kNames[] = {
    {E_SUCCESS, "E_SUCCESS"},
    {E_FAILURE, "E_FAILURE"},
    {E_OUT_OF_MEMORY, "E_OUT_OF_MEMORY"},
    {E_INVALID_ARG, "E_INVALID_ARG"},
    {E_INVALID_STATE, "E_INVALID_STATE"},
    {E_OUT_OF_RANGE, "E_OUT_OF_RANGE"},
    {E_OVERFLOW, "E_OVERFLOW"},
    {E_UNDERFLOW, "E_UNDERFLOW"},
    {E_OBJ_NOT_FOUND, "E_OBJ_NOT_FOUND"},
    {E_OBJ_ALREADY_EXIST, "E_OBJ_ALREADY_EXIST"},
    {E_FILE_NOT_FOUND, "E_FILE_NOT_FOUND"},
    {E_INVALID_FORMAT, "E_INVALID_FORMAT"},
    {E_UNSUPPORTED_FORMAT, "E_UNSUPPORTED_FORMAT"},
    {E_INVALID_DATA, "E_INVALID_DATA"},
    {E_ILLEGAL_ACCESS, "E_ILLEGAL_ACCESS"},
    {E_INIT_FAILED, "E_INIT_FAILED"},
    {E_SYSTEM, "E_SYSTEM"},
    {E_DEVICE_BUSY, "E_DEVICE_BUSY"},
    {E_DEVICE_UNAVAILABLE, "E_DEVICE_UNAVAILABLE"},
    {E_DEVICE_FAILED, "E_DEVICE_FAILED"},
    {E_INVALID_OPERATION, "E_INVALID_OPERATION"},
    {E_UNSUPPORTED_OPERATION, "E_UNSUPPORTED_OPERATION"},
    {E_END_OF_FILE, "E_END_OF_FILE"},
};

}  // namespace

const char* GetErrorMessage(result r) {
  for (const Named& n : kNames) {
    if (n.code == r) return n.name;
  }
  // Unknown codes still get a text of their own; one buffer per thread keeps
  // it valid until the next unknown code on that thread.
  thread_local char text[40];
  // The code is padded to eight digits: 0x1234 gives E_UNKNOWN(0x00001234), 21 characters, well
  // within the buffer.
  std::snprintf(text, sizeof text, "E_UNKNOWN(0x%08X)", r);
  return text;
}
