/* Ends with exit status 3, to show that a harness reads it. */
int main()
{
	return 3;
}
