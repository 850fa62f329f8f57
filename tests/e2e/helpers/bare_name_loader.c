/* Loads RichEd20.dll by its bare name, as a careless program would: the control that shows a
   planted copy beside the executable would be found and run. */
#include <windows.h>

int main(void) { return LoadLibraryA("RichEd20.dll") != NULL ? 0 : 1; }
