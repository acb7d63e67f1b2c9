/* The interface between the status client and an alert UI module: the seven entry
 * points a module exports (C linkage, C calling convention) and the two records the
 * client passes to them by address.
 *
 * Texts are zero-terminated UTF-16. On 32-bit builds the records have the fixed
 * layout the client and every module share; on 64-bit builds the fields keep their
 * order at their natural alignment, with addresses 8 bytes wide.
 *
 * On POSIX the value plInit returns is a file descriptor that becomes readable when
 * the alert UI has ended; on Windows it is a waitable handle that is set then. 0 and
 * negative values mean failure. The client never closes it. */
#ifndef PELORIN_MODULES_ALERT_UI_INTERFACE_H_
#define PELORIN_MODULES_ALERT_UI_INTERFACE_H_

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#define PL_CALL __cdecl
typedef wchar_t pl_char16;
#else
#define PL_CALL
#ifdef __cplusplus
typedef char16_t pl_char16;
#else
typedef uint_least16_t pl_char16;
#endif
#endif

/* A module defines PL_BUILDING_MODULE before including this header so that its
 * definitions of the entry points are exported. */
#ifdef PL_BUILDING_MODULE
#ifdef _WIN32
#define PL_EXPORT __declspec(dllexport)
#else
#define PL_EXPORT __attribute__((visibility("default")))
#endif
#else
#define PL_EXPORT
#endif

#ifdef __cplusplus
#define PL_STATIC_ASSERT(condition, message) static_assert(condition, message)
extern "C" {
#else
#define PL_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

/* Texts of the tray icon, its menu and the start-up dialog. A null text was not
 * given by the server. The texts stay valid after the calls that pass the record. */
typedef struct SysTrayTextRecord {
  int32_t size; /* sizeof(SysTrayTextRecord): 64 on 32-bit builds */
  const pl_char16* hoverText;
  const pl_char16* defaultUrl;
  const pl_char16* menuTurnOnAlertsText;
  const pl_char16* menuTurnOffAlertsText;
  const pl_char16* menuTurnOnAlertsUrl;
  const pl_char16* menuTurnOffAlertsUrl;
  const pl_char16* menuOpen;
  const pl_char16* menuExit;
  const pl_char16* dialogCaption;
  const pl_char16* dialogQuery;
  const pl_char16* dialogYes;
  const pl_char16* dialogNo;
  const pl_char16* dialogNoInfo;
  const pl_char16* okButtonText;
  const pl_char16* cancelButtonText;
} SysTrayTextRecord;

/* Severity codes of AlertRecord.severity. */
#define PL_SEVERITY_ERROR 0
#define PL_SEVERITY_WARNING 1
#define PL_SEVERITY_NOTIFICATION 2
#define PL_SEVERITY_OTHER (-1)

/* One alert. The record, its texts and its icon bytes are valid during plShow only. */
typedef struct AlertRecord {
  int32_t severity;
  uint8_t isError;
  uint8_t popUp;
  uint8_t sysTray;
  uint8_t reserved;
  const pl_char16* printerName;
  const pl_char16* driverName;
  const pl_char16* portName;
  const pl_char16* shortDescription;
  const pl_char16* longDescription;
  const pl_char16* alertUrlText;
  const pl_char16* alertUrl;
  const pl_char16* suppliesStatusUrlText;
  const pl_char16* suppliesStatusUrl;
  const pl_char16* orderSuppliesUrlText;
  const pl_char16* orderSuppliesUrl;
  const pl_char16* deviceStatusUrlText;
  const pl_char16* deviceStatusUrl;
  const pl_char16* helpUrlText;
  const pl_char16* helpUrl;
  const pl_char16* caption;
  const pl_char16* severityText;
  int32_t iconLength;
  const unsigned char* iconBytes; /* the bitmap as the server sent it; null without icon */
  int32_t alertId;
  void* blockBuffer; /* private to the client */
} AlertRecord;

#if UINTPTR_MAX == 0xFFFFFFFFu
PL_STATIC_ASSERT(sizeof(SysTrayTextRecord) == 64, "tray record size");
PL_STATIC_ASSERT(offsetof(SysTrayTextRecord, hoverText) == 4, "hoverText");
PL_STATIC_ASSERT(offsetof(SysTrayTextRecord, defaultUrl) == 8, "defaultUrl");
PL_STATIC_ASSERT(offsetof(SysTrayTextRecord, menuTurnOnAlertsText) == 12, "menuTurnOnAlertsText");
PL_STATIC_ASSERT(offsetof(SysTrayTextRecord, menuTurnOffAlertsText) == 16, "menuTurnOffAlertsText");
PL_STATIC_ASSERT(offsetof(SysTrayTextRecord, menuTurnOnAlertsUrl) == 20, "menuTurnOnAlertsUrl");
PL_STATIC_ASSERT(offsetof(SysTrayTextRecord, menuTurnOffAlertsUrl) == 24, "menuTurnOffAlertsUrl");
PL_STATIC_ASSERT(offsetof(SysTrayTextRecord, menuOpen) == 28, "menuOpen");
PL_STATIC_ASSERT(offsetof(SysTrayTextRecord, menuExit) == 32, "menuExit");
PL_STATIC_ASSERT(offsetof(SysTrayTextRecord, dialogCaption) == 36, "dialogCaption");
PL_STATIC_ASSERT(offsetof(SysTrayTextRecord, dialogQuery) == 40, "dialogQuery");
PL_STATIC_ASSERT(offsetof(SysTrayTextRecord, dialogYes) == 44, "dialogYes");
PL_STATIC_ASSERT(offsetof(SysTrayTextRecord, dialogNo) == 48, "dialogNo");
PL_STATIC_ASSERT(offsetof(SysTrayTextRecord, dialogNoInfo) == 52, "dialogNoInfo");
PL_STATIC_ASSERT(offsetof(SysTrayTextRecord, okButtonText) == 56, "okButtonText");
PL_STATIC_ASSERT(offsetof(SysTrayTextRecord, cancelButtonText) == 60, "cancelButtonText");

PL_STATIC_ASSERT(sizeof(AlertRecord) == 92, "alert record size");
PL_STATIC_ASSERT(offsetof(AlertRecord, severity) == 0, "severity");
PL_STATIC_ASSERT(offsetof(AlertRecord, isError) == 4, "isError");
PL_STATIC_ASSERT(offsetof(AlertRecord, popUp) == 5, "popUp");
PL_STATIC_ASSERT(offsetof(AlertRecord, sysTray) == 6, "sysTray");
PL_STATIC_ASSERT(offsetof(AlertRecord, reserved) == 7, "reserved");
PL_STATIC_ASSERT(offsetof(AlertRecord, printerName) == 8, "printerName");
PL_STATIC_ASSERT(offsetof(AlertRecord, driverName) == 12, "driverName");
PL_STATIC_ASSERT(offsetof(AlertRecord, portName) == 16, "portName");
PL_STATIC_ASSERT(offsetof(AlertRecord, shortDescription) == 20, "shortDescription");
PL_STATIC_ASSERT(offsetof(AlertRecord, longDescription) == 24, "longDescription");
PL_STATIC_ASSERT(offsetof(AlertRecord, alertUrlText) == 28, "alertUrlText");
PL_STATIC_ASSERT(offsetof(AlertRecord, alertUrl) == 32, "alertUrl");
PL_STATIC_ASSERT(offsetof(AlertRecord, suppliesStatusUrlText) == 36, "suppliesStatusUrlText");
PL_STATIC_ASSERT(offsetof(AlertRecord, suppliesStatusUrl) == 40, "suppliesStatusUrl");
PL_STATIC_ASSERT(offsetof(AlertRecord, orderSuppliesUrlText) == 44, "orderSuppliesUrlText");
PL_STATIC_ASSERT(offsetof(AlertRecord, orderSuppliesUrl) == 48, "orderSuppliesUrl");
PL_STATIC_ASSERT(offsetof(AlertRecord, deviceStatusUrlText) == 52, "deviceStatusUrlText");
PL_STATIC_ASSERT(offsetof(AlertRecord, deviceStatusUrl) == 56, "deviceStatusUrl");
PL_STATIC_ASSERT(offsetof(AlertRecord, helpUrlText) == 60, "helpUrlText");
PL_STATIC_ASSERT(offsetof(AlertRecord, helpUrl) == 64, "helpUrl");
PL_STATIC_ASSERT(offsetof(AlertRecord, caption) == 68, "caption");
PL_STATIC_ASSERT(offsetof(AlertRecord, severityText) == 72, "severityText");
PL_STATIC_ASSERT(offsetof(AlertRecord, iconLength) == 76, "iconLength");
PL_STATIC_ASSERT(offsetof(AlertRecord, iconBytes) == 80, "iconBytes");
PL_STATIC_ASSERT(offsetof(AlertRecord, alertId) == 84, "alertId");
PL_STATIC_ASSERT(offsetof(AlertRecord, blockBuffer) == 88, "blockBuffer");
#endif

/* Initialises the UI with the tray texts; called again at every later SYSTRAY_TEXT
 * while the UI is wanted. Gives the waitable value described above, 0 on failure. */
PL_EXPORT intptr_t PL_CALL plInit(const SysTrayTextRecord* texts);
/* Ends the UI. Gives the user's final choice: 1 alerts on, 0 off. */
PL_EXPORT int PL_CALL plShutdown(void);
/* Asks the start-up question: 1 alerts on, 0 off, any other value no choice. */
PL_EXPORT int PL_CALL plStartupDialog(const SysTrayTextRecord* texts);
PL_EXPORT int PL_CALL plShow(int32_t alertId, const AlertRecord* alert);
PL_EXPORT int PL_CALL plRetract(int32_t alertId);
/* 1 for alerts on, 0 for off. */
PL_EXPORT int PL_CALL plChangeSysTrayIcon(int on);
/* Looked up by the client, never called. */
PL_EXPORT int PL_CALL plSetMaxAlerts(int maxAlerts);

typedef intptr_t(PL_CALL* plInitProc)(const SysTrayTextRecord* texts);
typedef int(PL_CALL* plShutdownProc)(void);
typedef int(PL_CALL* plStartupDialogProc)(const SysTrayTextRecord* texts);
typedef int(PL_CALL* plShowProc)(int32_t alertId, const AlertRecord* alert);
typedef int(PL_CALL* plRetractProc)(int32_t alertId);
typedef int(PL_CALL* plChangeSysTrayIconProc)(int on);
typedef int(PL_CALL* plSetMaxAlertsProc)(int maxAlerts);

#ifdef __cplusplus
}
#endif

#endif /* PELORIN_MODULES_ALERT_UI_INTERFACE_H_ */
