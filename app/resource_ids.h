/* Resource numbers of the program, shared by the resource script and the code. */
#pragma once

#define KWZ_ICON_MAIN 1

#define KWZ_PNG_TAB_LOGO 201
#define KWZ_PNG_TAB_SIGN 202
#define KWZ_PNG_TAB_VERIFY 203
#define KWZ_PNG_TAB_SETUP 204
#define KWZ_PNG_EXIT 205
#define KWZ_PNG_VIEW 206
#define KWZ_PNG_EXT_ADD 207
#define KWZ_PNG_EXT_REMOVE 208
#define KWZ_PNG_DLL_REGISTER 209
#define KWZ_PNG_DLL_UNREGISTER 210
#define KWZ_PNG_LINK_ADD 211
#define KWZ_PNG_LINK_REMOVE 212
#define KWZ_PNG_LOGO_PRODUCT 220
#define KWZ_PNG_LOGO_MAKER 221
