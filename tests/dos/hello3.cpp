/* Nothing of the run but a line and exit status 3: what a verifier must
 * still judge after the port sequence breaks at once. */
#include <stdio.h>

int main()
{
	printf("hello\n");
	return 3;
}
