// The stand-in launcher of the Windows tests (FakeLauncher): a real program that does nothing.
int main()
{
    return 0;
}
