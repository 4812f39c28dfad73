#include "game/dialogs/LoadingScene.h"

#include <algorithm>
#include <iterator>

#include "engine/actions/CallFunc.h"
#include "engine/actions/CallFuncN.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/FadeOut.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/Sequence.h"
#include "engine/app/SceneManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/RefPtr.h"
#include "engine/events/EventDispatcher.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/Texture2D.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/TouchCatcher.h"
#include "game/data/AssetNames.h"
#include "game/data/swCsvMgr.h"
#include "game/dialogs/DialogFrame.h"
#include "game/dialogs/SplashTitle.h"
#include "game/host/NativeEntryPoints.h"
#include "game/table/GameScene.h"

using engine::Vec2;

namespace {

constexpr const char* kGoldPilePicture = "pile_of_gold.png";
constexpr const char* kGoldCoinPicture = "gold_animation.png";
constexpr const char* kLogoPicture = "logo_solitaire.png";
// The splash's own pictures, which nothing after it shows.
constexpr const char* kSplashPictures[] = {asset::PAGE_PICTURE, kGoldPilePicture, kGoldCoinPicture, kLogoPicture};
// The logo's moving highlight is the table's frame picture.
constexpr const char* kHighlightPicture = asset::FRAME_PICTURE;

// The title under the logo's fan of aces, in the player's language: two
// lines, each centred at `y` in the logo picture's own units (its width's
// middle across) and as large as fits `width` (splashtitle draws them).
struct TitleLine {
  int textId;
  float y;
  float width;
  float fontSize;
};
constexpr TitleLine kTitleLines[] = {{textid::SPLASH_TITLE, 98, 420, 76}, {textid::SPLASH_SUBTITLE, 32, 450, 32}};
constexpr const char* kTitleKey = "splash_title_";

// The title's lines as pictures on `logo` (the fan's picture, whose space
// they share), and on the stencil's copy of it alike.
void addTitle(engine::ui::ImageView* logo, engine::ui::ImageView* shape, std::vector<std::string>& shown) {
  const float x = logo->getContentSize().width / 2;
  const float density = std::max(1.0f, engine::TextureCache::getDisplayScale());
  for (size_t i = 0; i < std::size(kTitleLines); ++i) {
    const TitleLine& line = kTitleLines[i];
    const std::string words = languageText(line.textId);
    const engine::Image picture = splashtitle::drawLine(words, line.fontSize, line.width, density);
    if (picture.width == 0) continue;
    const std::string key = kTitleKey + std::to_string(i + 1);
    engine::Texture2D* texture = engine::TextureCache::getInstance().addImage(picture, key);
    if (texture == nullptr) continue;
    texture->setContentScale(density);
    for (engine::ui::ImageView* on : {logo, shape}) {
      if (auto* view = engine::ui::ImageView::create(key)) {
        view->setPosition(Vec2(x, line.y));
        on->addChild(view);
      }
    }
    shown.push_back(words);
  }
}

}  // namespace

void LoadingScene::prefetchPictures() {
  auto& cache = engine::TextureCache::getInstance();
  for (const char* picture : kSplashPictures) cache.addImageAsync(picture, nullptr);
  cache.addImageAsync(kHighlightPicture, nullptr);
}

LoadingScene::LoadingScene()
    : soundList_(asset::preloadedSounds()), sheetList_{asset::TABLE_SHEET, asset::CARD_SHEET} {}

LoadingScene::~LoadingScene() = default;

LoadingScene* LoadingScene::create(ScreenOrientation o) {
  auto* scene = new LoadingScene();
  if (!scene->init(o)) {
    delete scene;
    return nullptr;
  }
  scene->autorelease();
  return scene;
}

bool LoadingScene::init(ScreenOrientation o) {
  if (!Widget::init()) return false;
  setName("LoadingScene");
  GameScene::showlog("LoadingScene init");

  soundIndex_ = 1;
  soundCount_ = static_cast<int>(soundList_.size());
  sheetIndex_ = 1;
  sheetCount_ = static_cast<int>(sheetList_.size());
  totalCount_ = soundCount_ + sheetCount_;
  loadedCount_ = 1;

  UserData::getInstance()->init();
  scheduleUpdate();

  const engine::Size win = engine::SceneManager::getInstance().getWinSize();
  if (o == SCREEN_AUTO) o = win.height < win.width ? SCREEN_LANDSCAPE : SCREEN_PORTRAIT;
  orientation_ = o;

  background_ = engine::ui::ImageView::create(asset::PAGE_PICTURE);
  goldPile_ = engine::ui::ImageView::create(kGoldPilePicture);
  goldCoin_ = engine::ui::ImageView::create(kGoldCoinPicture);
  logo_ = engine::ui::ImageView::create(kLogoPicture);
  // The stencil draws the logo's shape; a second copy is what shows inside it.
  auto* logoShape = engine::ui::ImageView::create(kLogoPicture);
  logoClip_ = engine::ClippingNode::create(logoShape);
  if (!background_ || !goldPile_ || !goldCoin_ || !logo_ || !logoClip_) return false;
  addTitle(logo_, logoShape, titleLines_);

  background_->ignoreContentAdaptWithSize(false);
  addChild(background_);
  background_->addChild(goldPile_);
  background_->addChild(goldCoin_);
  goldCoin_->runAction(engine::RepeatForever::create(engine::Sequence::create(
      {engine::DelayTime::create(0.01f),
       engine::CallFuncN::create([](engine::Node* coin) { coin->setRotation(coin->getRotation() + 2.0f); })})));

  logoClip_->setInverted(false);
  logoClip_->setAlphaThreshold(0.0f);
  background_->addChild(logoClip_);
  logoClip_->addChild(logo_, 1);
  logo_->setPosition(0, 0);

  placeSplash();

  const float lw = logo_->getContentSize().width;
  auto* highlight = engine::Sprite::create(kHighlightPicture);
  if (highlight != nullptr) {
    highlight->setPosition(-lw, 0);
    logoClip_->addChild(highlight, 2);
    highlight->runAction(engine::MoveTo::create(2.0f, Vec2(lw, 0)));
  }

  engine::ui::cascadeOpacity(background_);

  // Anything the player does says: the game, now.
  if (auto* catcher = engine::ui::TouchCatcher::create([this] { cutShort(); })) addChild(catcher);
  engine::EventDispatcher::getInstance().addKeyEventListener(this, [this](const engine::KeyInput& key) {
    if (key.pressed) cutShort();
    return true;
  });

  // Queued after the splash's own pictures: picture decoding is serialised,
  // and the splash must not wait behind a whole sheet. The completion may
  // come after this scene is gone, so it holds the flags, not the scene.
  sheetDecoded_ = std::make_shared<std::vector<int>>(sheetList_.size(), 0);
  for (size_t i = 0; i < sheetList_.size(); ++i) {
    engine::TextureCache::getInstance().addImageAsync(
        sheetTexture(sheetList_[i]),
        [decoded = sheetDecoded_, i](engine::Texture2D* texture) { (*decoded)[i] = texture != nullptr ? 1 : -1; });
  }
  return true;
}

// Steps 6 to 9 of the splash: everything that depends on the window size.
void LoadingScene::placeSplash() {
  const engine::Size win = engine::SceneManager::getInstance().getWinSize();
  const engine::Size natural = background_->getVirtualRendererSize();
  if (natural.width > 0 && natural.height > 0) {
    const float s = GameScene::backgroundScale(orientation_, win, natural);
    background_->setContentSize({s * natural.width, s * natural.height});
    background_->setPosition(s * natural.width / 2, win.height / 2);
  }
  background_->setOpacity(255);

  const float ph = goldPile_->getContentSize().height;
  goldPile_->setPosition(background_->convertToNodeSpace(Vec2(win.width / 2, ph / 2)));
  const float gh = goldCoin_->getContentSize().height;
  goldCoin_->setPosition(background_->convertToNodeSpace(Vec2(win.width / 2, win.height / 2 + gh / 2)));
  const float lh = logo_->getContentSize().height;
  logoClip_->setPosition(background_->convertToNodeSpace(Vec2(win.width / 2, win.height / 2 - lh / 2)));
}

void LoadingScene::update(float dt) {
  if (cutShort_) {
    unscheduleUpdate();
    engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
    // GameShow takes this scene off the stage.
    engine::RefPtr<LoadingScene> keep(this);
    host::GameShow();
    if (auto* table = scene != nullptr ? dynamic_cast<GameScene*>(scene->getChildByName("GameScene")) : nullptr) {
      table->skipDeal();
    }
    return;
  }
  elapsed_ += dt;
  loadNextItem();

  if (elapsed_ > MIN_SHOW_TIME && loadedCount_ > totalCount_) {
    unscheduleUpdate();
    // The table goes on top of the fading splash, in the same parent.
    engine::Node* parent = getParent();
    const ScreenOrientation o = orientation_;
    animationClose();
    GameScene* table = GameScene::create(o, UserData::getInstance()->operateMode);
    if (parent != nullptr && table != nullptr) parent->addChild(table);
  }
}

void LoadingScene::finishLoading() {
  while (soundIndex_ <= soundCount_ || sheetIndex_ <= sheetCount_) loadNextItem();
}

void LoadingScene::loadNextItem() {
  if (soundIndex_ <= soundCount_) {
    engine::audio().preloadEffect(soundList_[static_cast<size_t>(soundIndex_ - 1)]);
    ++soundIndex_;
    ++loadedCount_;
  } else if (sheetIndex_ <= sheetCount_) {
    const size_t index = static_cast<size_t>(sheetIndex_ - 1);
    if ((*sheetDecoded_)[index] == 0) {
      // Normally decoded long before the sounds are through; on a slow
      // machine (or a virtual clock) the step waits for it here, so the
      // hand-over comes on the same frame however fast the decoding is.
      engine::TextureCache::getInstance().waitForAsyncLoads();
      engine::TextureCache::getInstance().pumpAsync();
    }
    const std::string& sheet = sheetList_[index];
    // A sheet that fails still counts: the table shows what it can. A texture
    // that did not decode is not tried again (its fault is logged once).
    if ((*sheetDecoded_)[index] >= 0) {
      engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet, sheetTexture(sheet));
    }
    ++sheetIndex_;
    ++loadedCount_;
    if (sheetIndex_ > sheetCount_) prefetchTableBackground();
  }
}

// The table's background is the largest picture the hand-over frame needs;
// decoded during the rest of the splash, that frame only finds it in the
// cache. Queued after the sheets, whose steps wait for the decoder. (A photo
// background was queued at launch.)
void LoadingScene::prefetchTableBackground() {
  const UserData* user = UserData::getInstance();
  if (user->desktopBackStyle == 9) return;
  const std::string desk = swCsvMgr::GetInst()->GetCsvDesktop()->getTexById(user->desktopBackStyle);
  if (!desk.empty() && engine::FileUtils::getInstance().isFileExist(desk)) {
    engine::TextureCache::getInstance().addImageAsync(desk, nullptr);
  }
}

// The sheet's texture: its name up to the last "." followed by "pvr.ccz".
std::string LoadingScene::sheetTexture(const std::string& sheet) {
  return sheet.substr(0, sheet.rfind('.') + 1) + "pvr.ccz";
}

void LoadingScene::animationClose() {
  background_->setOpacity(255);
  background_->runAction(engine::Sequence::create(
      {engine::FadeOut::create(0.1f), engine::CallFuncN::create([this](engine::Node*) { animationCloseFun(this); })}));
}

void LoadingScene::animationCloseFun(engine::Node* node) {
  if (node != nullptr) node->removeFromParent();
  // The splash's own pictures are not shown again; the cache lets them go
  // with the scene (the tips frame stays: the table uses it).
  for (const char* picture : kSplashPictures) {
    engine::TextureCache::getInstance().removeTextureForKey(picture);
  }
  for (size_t i = 1; i <= std::size(kTitleLines); ++i) {
    engine::TextureCache::getInstance().removeTextureForKey(kTitleKey + std::to_string(i));
  }
}

void LoadingScene::screenSizeChanged(ScreenOrientation o) {
  // A desktop window changes size without turning, so every change re-fits.
  orientation_ = o;
  placeSplash();
}
