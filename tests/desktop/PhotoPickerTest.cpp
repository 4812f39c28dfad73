/*
 * Drives the way from a chosen, dropped or reported picture to the table's photo background, with
 * the real game, picker and import. A shell script on PATH plays the chooser and takes its orders
 * from FAKE_ environment variables. The chooser and the import run on their own threads and their
 * results arrive while the game runs frames, so the tests wait with until() instead of checking at
 * once. A finished import shows in three places: a custom_back_ file in the writable directory,
 * the user data, and the table's picture.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/DesktopHost.h"
#include "desktop/PhotoImport.h"
#include "desktop/PhotoPicker.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "game/data/TextIds.h"
#include "game/dialogs/StyleDialogSupport.h"
#include "game/host/NativeEntryPoints.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using styletest::kBackgrounds;

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The game with the desktop's picker behind the host's getImageByPhote, as
// the program wires it, and a stand-in chooser program first on PATH.
class PhotoPickerTest : public styletest::StyleTest {
 protected:
  void SetUp() override {
    StyleTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so it has to be noticed
    // here before the game is used.
    if (HasFatalFailure()) return;
    bin_ = harness::makeTempDir("fc-chooser");
    pictures_ = harness::makeTempDir("fc-pictures");
    // PATH is replaced, not extended, so a chooser installed on the machine is not found. The old
    // value is kept for TearDown, because the environment belongs to the whole test process.
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
    ::setenv("PATH", bin_.c_str(), 1);
    picker_ = std::make_unique<desktop::PhotoPicker>(desktop::gamePhotoHooks(), /*usePortal=*/false);
    host::HostBridge::getInstance().registerMethod(host::kActivityClass, "getImageByPhote", "(Ljava/lang/String;)V",
                                                   [this](const std::vector<host::HostValue>& a) -> host::HostValue {
                                                     // The game gets no result from this call. It only
                                                     // starts the request, and the picture comes later
                                                     // through the picker's hooks.
                                                     picker_->request(std::get<std::string>(a.at(0)));
                                                     return {};
                                                   });
    app().manager().setFileDropHandler([this](const std::string& p) { picker_->fileDropped(p); });
  }
  void TearDown() override {
    // The picker is stopped first, while the game its hooks act on still exists. The drop handler
    // goes next, because it holds this fixture and uses picker_, and only then is the picker
    // destroyed.
    if (picker_) picker_->shutdown();
    app().manager().setFileDropHandler(nullptr);
    picker_.reset();
    ::setenv("PATH", oldPath_.c_str(), 1);
    // A variable left set would steer the chooser of the next test, for example keep it open
    // through FAKE_WAIT.
    for (const char* v : {"FAKE_CHOICE", "FAKE_STATUS", "FAKE_WAIT"}) ::unsetenv(v);
    std::error_code ec;
    fs::remove_all(bin_, ec);
    fs::remove_all(pictures_, ec);
    StyleTest::TearDown();
  }

  // A chooser that prints $FAKE_CHOICE and exits with $FAKE_STATUS, or
  // stays open with FAKE_WAIT set; it writes its arguments to args.txt.
  void standInChooser(const std::string& name) {
    // PATH holds only the script's own directory, so the script needs /bin/sleep by its full path
    // and finds its directory with a shell expansion. Arguments are written first, one to a line,
    // so that args.txt exists even while the chooser stays open. The choice is printed only for
    // status 0.
    const std::string script = bin_ + "/" + name;
    std::ofstream(script) << "#!/bin/sh\n"
                             "printf '%s\\n' \"$@\" > \"${0%/*}/args.txt\"\n"
                             "if [ -n \"$FAKE_WAIT\" ]; then exec /bin/sleep 60; fi\n"
                             "if [ \"$FAKE_STATUS\" = 0 ]; then printf '%s\\n' \"$FAKE_CHOICE\"; fi\n"
                             "exit \"$FAKE_STATUS\"\n";
    ::chmod(script.c_str(), 0755);
  }
  std::string chooserArgs() {
    std::ifstream in(bin_ + "/args.txt");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string picture(const std::string& name, int w, int h) {
    // Each byte is 200, alpha included, so the picture is an even, slightly transparent grey.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 200);
    const std::string path = pictures_ + "/" + name;
    EXPECT_TRUE(engine::Image::savePng(path, w, h, rgba));
    return path;
  }
  // Frames until `done` holds (the chooser and the import run on their own
  // threads); false after a generous bound.
  bool until(const std::function<bool()>& done) {
    // The pauses alone add up to ten seconds (2000 times 5 ms). Running a frame in each round is
    // what lets the game take in what the other threads finished.
    for (int i = 0; i < 2000; ++i) {
      if (done()) return true;
      app().frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  void pressAdd() {
    StyleDialog* d = dialog<StyleDialog>("StyleDialog");
    if (d == nullptr) d = openStyles();
    ASSERT_NE(d, nullptr);
    // The add button is the last item of the backgrounds list, after the rows and the photos. It
    // has to be scrolled into view before a tap can reach it.
    engine::ui::Widget* add = listOf(d, kBackgrounds)->getItems().back();
    reveal(d, kBackgrounds, add);
    ASSERT_TRUE(app().tap(add->getChildByName("add")));
  }
  void drop(const std::string& path) {
    // A drop goes in through the input queue like other input, and the one frame hands it to the
    // drop handler.
    app().manager().postInput(engine::FileDropInput{path});
    app().frames(1);
  }
  // The floating messages over the table, newest last.
  std::vector<std::string> tips() {
    std::vector<std::string> texts;
    for (engine::Node* tip : table_->tipsNodes) {
      if (auto* t = engine::ui::childByName<engine::ui::Text>(tip, "text")) texts.push_back(t->getString());
    }
    return texts;
  }
  std::string lastTip() {
    const std::vector<std::string> all = tips();
    return all.empty() ? std::string() : all.back();
  }
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(app().writablePath())) {
      const std::string n = e.path().filename().string();
      // The prefix alone decides, so a temporary file with such a name would be listed beside the
      // finished photos.
      if (n.rfind("custom_back_", 0) == 0) names.push_back(n);
    }
    return names;
  }

  std::unique_ptr<desktop::PhotoPicker> picker_;
  std::string bin_, pictures_, oldPath_;
};

TEST_F(PhotoPickerTest, ChosenPictureIsScaledWrittenAsJpegAndBecomesTheTable) {
  standInChooser("zenity");
  const std::string source = picture("wide photo.png", 3000, 1500);
  ::setenv("FAKE_CHOICE", source.c_str(), 1);
  ::setenv("FAKE_STATUS", "0", 1);
  pressAdd();
  // This message is already there before any picture has been chosen.
  EXPECT_EQ(lastTip(), languageText(151));
  const std::string target = slotPath(1);
  // Style 9 is the photo background, and customBack tells which photo it shows.
  ASSERT_TRUE(until([&] { return UserData::getInstance()->desktopBackStyle == 9; }));
  app().frames(2);

  EXPECT_NE(chooserArgs().find("--file-selection"), std::string::npos);
  EXPECT_NE(chooserArgs().find(languageText(150)), std::string::npos);
  const std::vector<uint8_t> written = readFile(target);
  ASSERT_GE(written.size(), 3u);
  EXPECT_EQ(written[0], 0xFF);  // JPEG
  EXPECT_EQ(written[1], 0xD8);
  auto decoded = engine::Image::decode(written);
  ASSERT_TRUE(decoded);
  // The longer side is brought down to 2560 and the other follows: 1500 * 2560 / 3000 = 1280.
  EXPECT_EQ(decoded->width, 2560);
  EXPECT_EQ(decoded->height, 1280);
  EXPECT_EQ(leftovers(), std::vector<std::string>{"custom_back_1.jpg"});  // no temporary left behind
  EXPECT_EQ(UserData::getInstance()->customBack, 1u);
  EXPECT_EQ(table_->backImage->getTextureFile(), target);
  // Photos are numbered from 100 in this list, so 101 is the photo in slot 1. The base class is
  // named because this fixture's own picture() hides the function meant here.
  EXPECT_NE(StyleTest::picture(dialog<StyleDialog>("StyleDialog"), kBackgrounds, 101), nullptr);
  EXPECT_FALSE(picker_->hasRequest());
  EXPECT_EQ(lastTip(), languageText(textid::PHOTO_ADDED));
}

TEST_F(PhotoPickerTest, CancelledChooserWritesNothingAndChangesNothing) {
  // A photo is in use before the chooser opens, so a cancel that reset the style or the slot would
  // show.
  putPhoto(2);
  ASSERT_TRUE(choose(openStyles(), kBackgrounds, 102));
  standInChooser("kdialog");  // the other program, found the same way
  ::setenv("FAKE_STATUS", "1", 1);
  pressAdd();
  ASSERT_TRUE(until([&] { return !picker_->isChooserOpen(); }));
  EXPECT_NE(chooserArgs().find("--getopenfilename"), std::string::npos);
  app().frames(2);
  EXPECT_FALSE(picker_->hasRequest());
  EXPECT_EQ(leftovers(), std::vector<std::string>{"custom_back_2.jpg"});
  EXPECT_EQ(UserData::getInstance()->customBack, 2u);
  EXPECT_EQ(UserData::getInstance()->desktopBackStyle, 9);
  EXPECT_EQ(table_->backTexture, slotPath(2));
  // Ten items are eight built-in rows, the one photo and the add button, so the cancel added no
  // photo.
  EXPECT_EQ(listOf(dialog<StyleDialog>("StyleDialog"), kBackgrounds)->getItemCount(), 10u);  // rows, photo 2, add
  // The next size change shows the same photo, laid from the window's corner.
  app().resize(1280, 800);
  app().frames(2);
  EXPECT_EQ(table_->backTexture, slotPath(2));
  EXPECT_TRUE(table_->backImage->hasPicture());
  const engine::Rect back = table_->backImage->getBoundingBox();
  EXPECT_FLOAT_EQ(back.getMinY(), 0.0f);
  // Together with the lower edge at 0, this shows that the photo still covers the full height
  // after the resize.
  EXPECT_GE(back.getMaxY(), win().height);
}

TEST_F(PhotoPickerTest, DropWhileTheChooserIsOpenAnswersAndClosesIt) {
  standInChooser("zenity");
  ::setenv("FAKE_WAIT", "1", 1);
  pressAdd();
  // The script writes its arguments just before it goes to sleep, so a filled args.txt proves that
  // the process has started.
  ASSERT_TRUE(until([&] { return !chooserArgs().empty(); }));  // the chooser runs
  EXPECT_TRUE(picker_->isChooserOpen());

  // A BMP this time: any format the image library reads.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 30, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 200, 30, 255));
  const std::string bmp = pictures_ + "/drop.bmp";
  ASSERT_EQ(SDL_SaveBMP(s, bmp.c_str()), 0);
  SDL_FreeSurface(s);
  drop(bmp);
  // Both halves count: the dropped picture becomes the table, and the chooser, which would sleep
  // for a minute, is closed for it.
  ASSERT_TRUE(until([&] { return UserData::getInstance()->desktopBackStyle == 9 && !picker_->isChooserOpen(); }));
  auto decoded = engine::Image::decode(readFile(slotPath(1)));
  ASSERT_TRUE(decoded);
  // The picture is smaller than the 2560 limit and keeps its size; nothing is scaled up.
  EXPECT_EQ(decoded->width, 40);
  EXPECT_EQ(decoded->height, 30);
  EXPECT_NEAR(decoded->pixels[1], 200, 8);  // the green survived the JPEG round trip
}

TEST_F(PhotoPickerTest, APictureDroppedOntoTheTableBecomesANewPhotoBackground) {
  // No Themes page, no +: photos 1 and 3 are there, and 2 is the first free slot.
  putPhoto(1);
  // The gap at 2 tells the first free slot from the one after the highest, which would be 4.
  putPhoto(3);
  drop(picture("beach.png", 64, 40));
  ASSERT_TRUE(until([&] { return UserData::getInstance()->desktopBackStyle == 9; }));
  app().frames(2);
  EXPECT_EQ(UserData::getInstance()->customBack, 2u);
  EXPECT_EQ(table_->backImage->getTextureFile(), slotPath(2));
  EXPECT_EQ(lastTip(), languageText(textid::PHOTO_ADDED));

  // The photo is the table's after a restart too.
  picker_->shutdown();
  // The table is built anew here, so the check below reads what was saved, not what was still in
  // memory.
  restart();
  EXPECT_EQ(table_->backTexture, slotPath(2));
}

TEST_F(PhotoPickerTest, DropsWhenEverySlotIsTakenOrAnImportIsUnderWay) {
  // An import that waits until the test lets it go.
  std::mutex gate;
  // Taken before the importer is set, so the import thread is sure to stop at its own lock until
  // this thread lets go.
  gate.lock();
  std::atomic<int> imports{0};
  picker_->setImporter([&](const std::string& source, const std::string& target) {
    // Counted before the wait, so even an import still held at the gate is seen.
    ++imports;
    std::lock_guard hold(gate);
    return desktop::importPhoto(source, target);
  });
  const std::string first = picture("first.png", 16, 16);
  drop(first);
  ASSERT_TRUE(picker_->isImporting());
  // The first import is held at the gate, so this drop is certain to meet a busy picker.
  drop(picture("second.png", 16, 16));
  EXPECT_EQ(lastTip(), languageText(textid::PHOTO_BUSY));
  gate.unlock();
  ASSERT_TRUE(until([&] { return UserData::getInstance()->desktopBackStyle == 9; }));
  // Still one: the second picture was turned away, not queued for later.
  EXPECT_EQ(imports.load(), 1);
  EXPECT_EQ(leftovers(), std::vector<std::string>{"custom_back_1.jpg"});

  // With slot 1 filled by the first drop, these nine take the rest of the ten slots.
  for (int n = 2; n <= 10; ++n) putPhoto(n);
  drop(picture("eleventh.png", 16, 16));
  EXPECT_EQ(lastTip(), languageText(textid::PHOTOS_FULL));
  EXPECT_FALSE(picker_->isImporting());
  // A full set is noticed before the importer is called, so the count does not move.
  EXPECT_EQ(imports.load(), 1);
  EXPECT_EQ(leftovers().size(), 10u);
}

TEST_F(PhotoPickerTest, WithoutAChooserADroppedPictureIsTheWay_AndBadOnesAreRefused) {
  // No chooser program on PATH.
  EXPECT_EQ(picker_->findChooser(), desktop::PhotoPicker::Chooser::None);
  pressAdd();
  EXPECT_EQ(lastTip(), languageText(152));

  struct Bad {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* why;
  };
  const std::vector<Bad> cases = {
      {"garbage.jpg",
       [](const std::string& p) {
         // The frame header gives a readable size of 9 x 9 and one component, but the data ends
         // there. The size check passes, and the refusal has to come from the decoder.
         writeFile(p, {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 9, 0, 9, 1});
       },
       "decoded"},
      {"huge.png",
       [](const std::string& p) {
         // A valid header that claims 30000 x 10 pixels: refused before decoding.
         std::vector<uint8_t> b = {0x89, 'P', 'N', 'G',  '\r', '\n', 0x1A, '\n', 0,  0, 0, 13, 'I', 'H', 'D',
                                   'R',  0,   0,   0x75, 0x30, 0,    0,    0,    10, 8, 6, 0,  0,   0};
         writeFile(p, b);
       },
       "20000"},
      {"heavy.jpg",
       [](const std::string& p) {
         std::ofstream(p) << "x";
         // One byte above the limit is the smallest size that must be refused. resize_file needs
         // an existing file, hence the single byte written first.
         fs::resize_file(p, desktop::kMaxPhotoBytes + 1);  // sparse: no real 100 MB written
       },
       "100 MB"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = pictures_ + "/" + c.name;
    c.make(path);
    // Without this, the word "refused" left by the case before would satisfy the check for this
    // one.
    app().log().clear();
    drop(path);
    ASSERT_TRUE(until([&] { return !picker_->isImporting(); }));
    app().frames(1);
    EXPECT_EQ(lastTip(), languageText(153));
    EXPECT_TRUE(app().log().contains("refused")) << app().log().all();
    EXPECT_TRUE(app().log().contains(c.why)) << app().log().all();
    // A refused picture leaves neither a photo nor a temporary file.
    EXPECT_TRUE(leftovers().empty());
    EXPECT_EQ(UserData::getInstance()->desktopBackStyle, 1);
  }
}

// What the program's host does with a picture the host entry point reports:
// the same checked import as a picked one, into a slot of its own.
TEST_F(PhotoPickerTest, APictureTheEntryPointReportsGoesThroughTheImport) {
  host::HostBridge::getInstance().registerMethod(
      host::kActivityClass, "importPhoto", "(Ljava/lang/String;)I",
      [this](const std::vector<host::HostValue>& a) -> host::HostValue {
        // The game's side of the bridge expects an int, so the outcome is turned into 1 or 0.
        return desktop::importReportedPicture(*picker_, std::get<std::string>(a.at(0))) ? 1 : 0;
      });
  // A path with nothing there changes nothing, and says nothing.
  host::ImageByPhoteComplete(slotPath(3));
  app().frames(2);
  EXPECT_FALSE(picker_->isImporting());
  EXPECT_EQ(lastTip(), "");

  const std::string huge = pictures_ + "/huge.png";
  // The same header as in the refusals above: 0x7530 is a width of 30000, beyond the 20000 a side
  // may have.
  writeFile(huge, {0x89, 'P', 'N', 'G',  '\r', '\n', 0x1A, '\n', 0,  0, 0, 13, 'I', 'H', 'D',
                   'R',  0,   0,   0x75, 0x30, 0,    0,    0,    10, 8, 6, 0,  0,   0});
  host::ImageByPhoteComplete(huge);
  ASSERT_TRUE(until([&] { return !picker_->isImporting(); }));
  app().frames(2);
  EXPECT_EQ(lastTip(), languageText(153));
  EXPECT_EQ(UserData::getInstance()->desktopBackStyle, 1);
  EXPECT_TRUE(leftovers().empty());

  host::ImageByPhoteComplete(picture("reported.png", 48, 32));
  ASSERT_TRUE(until([&] { return UserData::getInstance()->desktopBackStyle == 9; }));
  app().frames(2);
  // The refused picture used up no slot, so this one still gets the first.
  EXPECT_EQ(UserData::getInstance()->customBack, 1u);
  EXPECT_EQ(table_->backImage->getTextureFile(), slotPath(1));

  // A slot's own photo is taken again in place, not copied to a new slot.
  host::ImageByPhoteComplete(slotPath(1));
  ASSERT_TRUE(until([&] { return !picker_->isImporting(); }));
  app().frames(2);
  // A copy would have appeared as custom_back_2.jpg, the next free slot.
  EXPECT_EQ(leftovers(), std::vector<std::string>{"custom_back_1.jpg"});
}

// A program with no window (--headless) starts no chooser, whatever is
// installed: it answers as if there were none.
TEST(PhotoHostTest, AHeadlessProgramNeverStartsAChooser) {
  harness::TempDir bin("fc-chooser"), data("fc-headless");
  const std::string script = bin / "zenity";
  std::ofstream(script) << "#!/bin/sh\nexit 1\n";
  ::chmod(script.c_str(), 0755);
  const char* path = std::getenv("PATH");
  const std::string oldPath = path != nullptr ? path : "";
  ::setenv("PATH", bin.str().c_str(), 1);
  for (bool headless : {false, true}) {
    desktop::DesktopOptions options;
    options.automation = true;
    options.headless = headless;
    options.dataDir = data.str();
    desktop::DesktopHost host(options, nullptr);
    // Only the search is tested: findChooser names the program it would use, so the script's own
    // exit status plays no part.
    EXPECT_EQ(host.photoPicker().findChooser(),
              headless ? desktop::PhotoPicker::Chooser::None : desktop::PhotoPicker::Chooser::Zenity)
        << (headless ? "headless" : "windowed");
  }
  ::setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
