/* The unrar sources include this header in its Windows SDK spelling;
   mingw-w64 ships it in lower case. */
#include <powrprof.h>
