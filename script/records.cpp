// The arena of script records and the loader state.
#include "script/records.h"

namespace script {

Records records;
LoaderState loader;

Menu* Records::new_menu() { return menu_store.emplace_back(std::make_unique<Menu>()).get(); }
MenuItem* Records::new_item() { return item_store.emplace_back(std::make_unique<MenuItem>()).get(); }
CommandLine* Records::new_command() {
    return command_store.emplace_back(std::make_unique<CommandLine>()).get();
}
DisplayBox* Records::new_box() { return box_store.emplace_back(std::make_unique<DisplayBox>()).get(); }

void reset_script() {
    records = Records{};
    loader = LoaderState{};
}

}  // namespace script
