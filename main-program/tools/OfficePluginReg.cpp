// Stand-in of the Office add-in registrar, which lies outside the system: it
// has no host to register with and ends at once. DRAVO_OFFICE_REG_STATUS
// chooses its exit status (tests).
#include <cstdlib>

int main()
{
    const char* status = std::getenv("DRAVO_OFFICE_REG_STATUS");
    return status != nullptr ? std::atoi(status) : 0;
}
