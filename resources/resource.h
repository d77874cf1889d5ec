/*
 * Resource and control ids, shared by kvet.rc and the code.
 * Plain #defines only: windres preprocesses this file too.
 */
#ifndef KVET_RESOURCE_H
#define KVET_RESOURCE_H

/* Unnamed static controls. */
#define IDC_STATIC              (-1)

/* Icon and bitmaps. */
#define IDI_APP                 104
#define IDB_BANNER              108
#define IDB_TITLEBAR            109

/* Main window (IDD_MAIN). */
#define IDD_MAIN                106
#define IDC_DESTINATION         1001
#define IDC_INSTALL             1002
#define IDC_RELEASE             1003
#define IDC_PROGRESS            1005
#define IDC_UNINSTALL           1006
#define IDC_READ_NFO            1007
#define IDC_EXIT                1009
#define IDC_STATUS              1011
#define IDC_DELETE_ARCHIVES     1012
#define IDC_FREE                1016
#define IDC_NEED                1017
#define IDC_MUTE_MUSIC          1018
#define IDC_BANNER              1019
#define IDC_TITLEBAR            1020

/* Release-notes viewer (IDD_NFO). */
#define IDD_NFO                 107
#define IDC_NFO_TEXT            1013
#define IDC_NFO_OK              1014

/* About box (IDD_ABOUT); its OK button is the standard IDOK. */
#define IDD_ABOUT               110
#define IDC_ABOUT_PICTURE       1021

/* The main window's system menu (Alt+Space) and its commands. */
#define IDM_SYSTEM              111
#define IDM_MINIMISE            1101
#define IDM_CLOSE               1102

#endif /* KVET_RESOURCE_H */
