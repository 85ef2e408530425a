// The update channel on the bridge: the page's update commands (and resources.close for
// the handles they hand out) answered by one Updater. GTK-free; the platform only lends
// its worker threads and main-thread queue through Services.
#pragma once
#include <memory>

#include "bridge/commands.hpp"
#include "update/updater.hpp"

namespace nuvo::update {

// Each blocking command runs on a worker; its download events go to the page under the
// event name the call passed as "onEvent", and its reply follows the last of them, all on
// the main thread. resources.close answers for the updater's handles and leaves any other
// id to the host's own reply.
void provide_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<Updater> updater);

}  // namespace nuvo::update
