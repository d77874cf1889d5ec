// See null_host.h.
#include "tests/null_host.h"

// Nothing of the default table is overridden; callers get it as it stands.
Host NullHost(void)
{
    return DefaultHost();
}

UninstallOutcome NullUninstall(void)
{
    UninstallRequest request;
    MakeUninstallRequest(&request);
    Host host = NullHost();
    return RunUninstall(&host, &request);
}
