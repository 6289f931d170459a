#pragma once
// The permission bits a newly created regular file gets: 0666 less the
// process's umask. Files written under a temporary name (mode 0600) take these
// bits before they are renamed over their target.
namespace platform {

unsigned NewFileMode();

}  // namespace platform
