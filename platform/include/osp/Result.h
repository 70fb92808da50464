// Result codes: every platform operation reports success or failure through
// one of these values; nothing in the API throws.
#pragma once

typedef unsigned int result;

// Every failure code keeps its low 16 bits non-zero, so a code that is cut
// down to 16 bits still reads as a failure.
enum : result {
  E_SUCCESS = 0,
  E_FAILURE = 0x80000001u,
  E_OUT_OF_MEMORY = 0x80000002u,
  E_INVALID_ARG = 0x80000003u,
  E_INVALID_STATE = 0x80000004u,
  E_OUT_OF_RANGE = 0x80000005u,
  E_OVERFLOW = 0x80000006u,
  E_UNDERFLOW = 0x80000007u,
  E_OBJ_NOT_FOUND = 0x80000008u,
  E_OBJ_ALREADY_EXIST = 0x80000009u,
  E_FILE_NOT_FOUND = 0x8000000Au,
  E_INVALID_FORMAT = 0x8000000Bu,
  E_UNSUPPORTED_FORMAT = 0x8000000Cu,
  E_INVALID_DATA = 0x8000000Du,
  E_ILLEGAL_ACCESS = 0x8000000Eu,
  E_INIT_FAILED = 0x8000000Fu,
  E_SYSTEM = 0x80000010u,
  E_DEVICE_BUSY = 0x80000011u,
  E_DEVICE_UNAVAILABLE = 0x80000012u,
  E_DEVICE_FAILED = 0x80000013u,
  E_INVALID_OPERATION = 0x80000014u,
  E_UNSUPPORTED_OPERATION = 0x80000015u,
  E_END_OF_FILE = 0x80000016u,
};

#define IsFailed(r) ((r) != E_SUCCESS)

// The name of a result code ("E_SUCCESS", "E_INVALID_STATE", ...); for a value
// that names no code, a text that still shows the value. Never null.
const char* GetErrorMessage(result r);
