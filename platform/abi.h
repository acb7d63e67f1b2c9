// The calling convention of component methods: stdcall on 32-bit Windows, the
// platform's default everywhere else, so one method table declaration serves both.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define PLAT_STDCALL __attribute__((stdcall))
#else
#define PLAT_STDCALL
#endif
