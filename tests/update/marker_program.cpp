// Stands in for a new version of the program in the self-update tests: once
// started, it leaves a marker file in its working folder and ends.
#include <fstream>

int main()
{
    std::ofstream("update-marker.txt") << "the new program ran\n";
    return 0;
}
