// The stored screen pictures and character pictures of the selected campaign and language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/UpdateAPIManager.h"
#include "game/loaders/QuizLoader.h"
#include "game/quiz/QuizTestEnv.h"
#include "json/Json.h"
#include "media/ImageCodec.h"
#include "ui/Graphic.h"

namespace {

using namespace zorvik;
namespace fs = std::filesystem;

// Checks how stored pictures reach the screen images and the quiz categories. The fixture selects
// campaign "Camp" in "en" and creates a content manager, whose path fields tell the tests where to
// write their files. Each test writes pictures first and then calls the manager's update or load
// methods directly. Screen images start with a shared scene picture, so a failed load shows as an
// unchanged sprite pointer. Character pictures arrive in the loader's category list, where an
// entry may exist without a sprite.
class StoredPictures : public quiz_test::QuizEnv {
 protected:
  void SetUp() override {
    QuizEnv::SetUp();
    engine::Preferences::SetString("SelectedCampaignPrefs", "Camp");
    engine::Preferences::SetString("SelectedLanguagePrefs", "en");
    manager = engine::GameObject::Create("UpdateAPIManager")->AddComponent<UpdateAPIManager>();
    manager->SetAllFilesPath();
  }
  // Creates the parent folders first, since the tests start without them. The assertion is fatal
  // only to this helper: a failed save marks the test as failed, but the calling test carries on.
  void Png(const std::string& path, int w, int h) {
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(media::SavePng(media::Texture2D(w, h), path));
  }
  std::string Screen(const std::string& file) const {
    return manager->campaignsCommonMediaFolderPath + "/Camp/en/" + file;
  }
  ui::Image* NewImage(const std::string& name) {
    auto* img = engine::GameObject::Create(name)->AddComponent<ui::Image>();
    img->sprite = scenePicture;
    return img;
  }
  UpdateAPIManager* manager = nullptr;
  // Kept by the fixture so that a test can compare pointers: an image still holding this very
  // sprite was not given a new one.
  std::shared_ptr<media::Sprite> scenePicture =
      media::Sprite::FromTexture(std::make_shared<media::Texture2D>(4, 4));
};

TEST_F(StoredPictures, ScreenPicturesPresentMissingUndecodable) {
  struct Case {
    const char* name;
    int files;  // 0 none, 1 pictures, 2 garbage
  };
  for (const Case c : {Case{"present", 1}, Case{"missing", 0}, Case{"undecodable", 2}}) {
    SCOPED_TRACE(c.name);
    // The cases share one folder. Without this, the "missing" round would still find the pictures
    // written by the "present" round before it.
    fs::remove_all(manager->campaignsCommonMediaFolderPath);
    if (c.files == 1) {
      // Twice as wide as high, so the left half is exactly 512 by 512 and differs clearly from the
      // whole picture.
      Png(Screen("background.png"), 1024, 512);
      Png(Screen("splash.png"), 800, 600);
      Png(Screen("logo.png"), 300, 100);
      Png(Screen("tutorial.png"), 640, 360);
    } else if (c.files == 2) {
      for (const char* f : {"background.png", "splash.png", "logo.png", "tutorial.png"})
        WriteFile(Screen(f), "not a picture");
    }
    // New images are made in every round, because the earlier round may have replaced the sprites
    // of the old ones.
    manager->APIBackgroundImgList = {NewImage("bg1"), NewImage("bg2")};
    manager->APILogoImgList = {NewImage("logo")};
    manager->splashScreenBackground = NewImage("splash");
    manager->tutorGameImageBackground = NewImage("tutorial");
    manager->UpdateLogoImages();
    manager->UpdateSplashImages();
    manager->UpdateBackgroundImages();
    manager->UpdateTutorialGameImage();
    auto* bg1 = manager->APIBackgroundImgList[0].get();
    auto* bg2 = manager->APIBackgroundImgList[1].get();
    auto* logo = manager->APILogoImgList[0].get();
    if (c.files == 1) {
      // The left half of the background, one sprite shared by every background image.
      EXPECT_EQ(bg1->sprite->rect(), (media::SpriteRect{0, 0, 512, 512}));
      // This compares pointers, not contents: both images must hold the same sprite object, not
      // two equal ones.
      EXPECT_EQ(bg1->sprite, bg2->sprite);
      // The splash is never cut.
      EXPECT_EQ(manager->splashScreenBackground->sprite->rect(), (media::SpriteRect{0, 0, 800, 600}));
      EXPECT_EQ(logo->sprite->rect(), (media::SpriteRect{0, 0, 300, 100}));
      // The logo and tutorial rectangles take the pixel size of their picture, here 300 by 100 for
      // the logo.
      EXPECT_EQ(ui::RectTransform::Of(logo->gameObject())->sizeDelta, (ui::Vector2{300, 100}));
      EXPECT_EQ(ui::RectTransform::Of(manager->tutorGameImageBackground->gameObject())->sizeDelta,
                (ui::Vector2{640, 360}));
    } else {
      // A missing or broken file keeps the scene's picture.
      for (ui::Image* img : {bg1, bg2, logo, manager->splashScreenBackground.get(),
                             manager->tutorGameImageBackground.get()})
        EXPECT_EQ(img->sprite, scenePicture) << img->gameObject()->name();
    }
  }
}

TEST_F(StoredPictures, CharacterCategoriesInCodeOrderAndAMissingPictureKeepsItsCategory) {
  // The characters are listed as 3, 1, 4, 2 to prove the sorting. Code 4 has no question in its
  // category and must be left out. B has only a "ro" translation, so in "en" its category has no
  // name.
  quiz_test::ParserHolding(json::Read<CampaignsUpdateData>(R"({"campaigns": [{"id": 3, "name": "Camp",
    "translations": [{"language": "en"}],
    "characters": [
      {"name": "C", "code": "3", "translations": [{"language": "en", "name": "Cee"}]},
      {"name": "A", "code": "1", "translations": [{"language": "en", "name": "Ay"}]},
      {"name": "Unused", "code": "4", "translations": [{"language": "en", "name": "Unused"}]},
      {"name": "B", "code": "2", "translations": [{"language": "ro", "name": "Be"}]}],
    "questions": [
      {"id": 1, "translations": [{"language": "en", "text": "q"}], "category": {"id": 1, "name": "A"}},
      {"id": 2, "translations": [{"language": "en", "text": "q"}], "category": {"id": 2, "name": "B"}},
      {"id": 3, "translations": [{"language": "en", "text": "q"}], "category": {"id": 3, "name": "C"}}]}]})"));
  auto* loader = engine::GameObject::Create("QuizLoader")->AddComponent<QuizLoader>();
  const std::string folder = manager->characterImagesPath + "/Camp/";
  // Picture files are numbered from zero, one below the character's code: code 1 reads 0.png and
  // code 3 reads 2.png.
  Png(folder + "0.png", 8, 8);
  Png(folder + "2.png", 8, 8);  // code 2 ("1.png") has no picture

  // One missing picture makes the result false, yet the other categories are still loaded and the
  // one without a picture keeps its place.
  EXPECT_FALSE(manager->LoadCharacterImages());
  std::vector<std::string> codes, names;
  for (const auto& e : loader->categoryTexturesList) {
    // A code or name that is not set is shown as "-", which keeps it apart from an empty string.
    codes.push_back(e.categoryCode.value_or("-"));
    names.push_back(e.categoryName.value_or("-"));
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(names, (std::vector<std::string>{"Ay", "-", "Cee"}));
  ASSERT_EQ(loader->categoryTexturesList.size(), 3u);
  EXPECT_NE(loader->categoryTexturesList[0].categorySprite, nullptr);
  EXPECT_EQ(loader->categoryTexturesList[1].categorySprite, nullptr);
  EXPECT_TRUE(engine::Log::Contains("Character File Not Found!!! B"));
  EXPECT_FALSE(engine::Log::Contains("Unused\t->"));

  // A campaign the list does not hold leaves the list alone.
  engine::Preferences::SetString("SelectedCampaignPrefs", "Elsewhere");
  // An unknown campaign reports true, and the three entries from the earlier call stay, so the
  // result alone does not tell that anything was loaded.
  EXPECT_TRUE(manager->LoadCharacterImages());
  EXPECT_EQ(loader->categoryTexturesList.size(), 3u);
}

}  // namespace
