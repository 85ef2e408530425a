// The update commands' JSON arguments and results, for the bridge to call in one line
// each. Every function blocks on the network or the disk: run it off the event loop.
//
//   updater.check                 {"timeout"?: ms, "headers"?: {name: value}}  -> offer | null
//   updater.download              {"rid": offer}        + events               -> bytes rid
//   updater.install               {"rid": offer, "bytesRid": bytes}            -> null
//   updater.download_and_install  {"rid": offer}        + events               -> null
//   resources.close               {"rid": offer or bytes}                      -> null
#pragma once
#include <nlohmann/json.hpp>

#include "update/result.hpp"
#include "update/updater.hpp"

namespace nuvo::update {

Result<nlohmann::json> check_command(Updater& updater, const nlohmann::json& args);
Result<nlohmann::json> download_command(Updater& updater, const nlohmann::json& args, const EventSink& events);
Result<nlohmann::json> install_command(Updater& updater, const nlohmann::json& args);
Result<nlohmann::json> download_and_install_command(Updater& updater, const nlohmann::json& args,
                                                    const EventSink& events);
Result<nlohmann::json> close_command(Updater& updater, const nlohmann::json& args);

}  // namespace nuvo::update
