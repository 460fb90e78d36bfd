#pragma once

// "tensa42-cli db user ...": the logins of the web view (tensa42-cli serve).

#include <string>
#include <vector>

// args: what follows "db user". The exit status.
int runDbUser(const std::vector<std::string>& args);
