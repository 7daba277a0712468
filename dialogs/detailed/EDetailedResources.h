// The names and control ids of the detailed dialog's resources, shared by
// the resource script and the code. Only preprocessor lines: the resource
// compiler reads this file too.
#pragma once

// The dialog.
#define EL_DIALOG_NAME "EL_DIALOG"
#define IDC_DETAILED_MESSAGE 101
#define IDC_DETAILED_OK 102
#define IDC_DETAILED_TERMINATE 103
#define IDC_DETAILED_DETAILS 104
#define IDC_DETAILED_CUSTOM 105
#define IDC_DETAILED_TABS 1000
#define IDC_DETAILED_SEPARATOR 2000
#define IDC_DETAILED_SEND 3000
#define IDC_DETAILED_SCREENSHOT 4000
#define IDC_DETAILED_COPY 5000

// The six pages: a caption label and one content control each.
#define EL_TAB_GENERAL_NAME "EL_TAB_GENERAL"
#define EL_TAB_CALLSTACK_NAME "EL_TAB_CALLSTACK"
#define EL_TAB_MODULESLIST_NAME "EL_TAB_MODULESLIST"
#define EL_TAB_PROCESSESLIST_NAME "EL_TAB_PROCESSESLIST"
#define EL_TAB_ASSEMBLER_NAME "EL_TAB_ASSEMBLER"
#define EL_TAB_CPU_NAME "EL_TAB_CPU"
#define IDC_PAGE_LABEL 102
#define IDC_PAGE_CONTENT 103

// The owner-drawn lists' pictures: the four row icons (16 x 16) and the
// header rows' fold glyphs (13 x 13).
#define EL_DLL_NAME "EL_DLL"
#define EL_BPL_NAME "EL_BPL"
#define EL_VCL_NAME "EL_VCL"
#define EL_PAS_NAME "EL_PAS"
#define EL_PLUS_NAME "EL_PLUS"
#define EL_MINUS_NAME "EL_MINUS"
