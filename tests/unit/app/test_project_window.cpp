// A project opened in the window and saved from it again: the window holds the link fields and
// the register tabs, and keeps the map and the checks.
#include <gtest/gtest.h>

#include "app/project_window.h"
#include "main_form_fixture.h"

namespace vorbel::test {
namespace {

constexpr const char* kProject = R"(
[link]
address = 127.0.0.1:1502
device = 17
speed = 19200
parity = even
ascii = yes
crc = no
timeout = 250
attempts = 3

[tab Status]
function = 3
start = 100
count = 20
period = 500
format = int
addr-format = dec

[tab Energy]
function = 4
start = 0x200
count = 8
period = 1000
format = f32-cdab
addr-format = hex

[tab Relays]
function = 1
start = 0
count = 16
period = 2000
format = bin
addr-format = bin

[register 3:100]
name = Temperature
scale = 0.1

[check temperature]
read = 3:100
expect = 20..25
)";

class ProjectWindowTest : public MainFormTest {};

TEST_F(ProjectWindowTest, AProjectOpenedAndSavedAgainIsTheSame) {
  Form->FormShow([](const TTranslation&) {});
  const TProject project = std::get<TProject>(ParseProject(kProject));
  ApplyProject(*Form, View, project);
  ASSERT_EQ(Form->Registers().Tabs().size(), 3U);
  EXPECT_EQ(Form->Registers().Tabs()[1]->Wide, *WideFormatOfName("f32-cdab"));
  EXPECT_EQ(Form->Registers().Tabs()[2]->AddrFormat, TNumBase::nbBin);

  const TProject saved = GatherProject(*Form, View, project);
  EXPECT_EQ(saved.Link, project.Link);
  EXPECT_EQ(saved.Tabs, project.Tabs);
  EXPECT_EQ(saved, project);
  const TProjectReading again = ParseProject(ProjectText(saved));
  ASSERT_TRUE(std::holds_alternative<TProject>(again));
  EXPECT_EQ(std::get<TProject>(again), project);

  // A second project with fewer tabs replaces them all.
  TProject fewer = project;
  fewer.Tabs.resize(1);
  ApplyProject(*Form, View, fewer);
  EXPECT_EQ(GatherProject(*Form, View, fewer).Tabs, fewer.Tabs);
}

}  // namespace
}  // namespace vorbel::test
