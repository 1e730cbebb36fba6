/* Plain types shared by the hardware control modules. */
#ifndef HWCTRL_TYPES_H
#define HWCTRL_TYPES_H

typedef int BOOL;
#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif

#endif
