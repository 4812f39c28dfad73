/*
 * Loads particle settings from a property list, simulates the particles on the CPU and emits a
 * textured or plain quad for each one with a positive size. Settings pass through parsing and
 * initialisation once; after that the scheduled update emits, ages and moves particles while the
 * node runs, and draw only reads the result. Particles live in world space, so moving the node
 * shifts where new ones appear and leaves existing ones alone. Stopping ends emission only;
 * particles already out finish their lives.
 */
#include "engine/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/PropertyList.h"
#include "engine/resources/Texture2D.h"
#include "engine/resources/TextureCache.h"

namespace engine {
namespace {

// Seeds successive systems differently but the same way in every run, so a
// test (or a replay) sees the same particles.
uint32_t nextSeed() {
  static uint32_t sequence = 0;
  // Unsigned wrap-around is intended: the first seed is 0x9E3779B9, the second 0x3C6EF372. A
  // system's seed therefore depends on how many were initialised before it.
  return 0x9E3779B9u * ++sequence;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Clamping first keeps the cast in range; 0.5 becomes 127.5 and rounds to 128.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); }

ParticleSettings::Color4F readColor(const PlistDict& d, const char* prefix) {
  const std::string p(prefix);
  return {d.getFloat(p + "Red"), d.getFloat(p + "Green"), d.getFloat(p + "Blue"), d.getFloat(p + "Alpha")};
}

}  // namespace

// Works on a local copy, so a rejected dictionary leaves the caller's settings untouched.
bool ParticleSystem::parseSettings(const PlistDict& d, ParticleSettings& out) {
  ParticleSettings s;
  const int64_t maxParticles = d.getInt("maxParticles", 0);
  // Checked while still 64-bit, before the narrowing to int could change the value.
  if (maxParticles < 1 || maxParticles > 100000) return false;
  s.maxParticles = static_cast<int>(maxParticles);
  s.duration = d.getFloat("duration", -1);
  s.lifespan = d.getFloat("particleLifespan", 0);
  s.lifespanVariance = d.getFloat("particleLifespanVariance", 0);
  if (s.lifespan < 0 || s.lifespanVariance < 0) return false;
  // By default the system fills up over one lifespan: 100 particles living 2 seconds give 50 a
  // second. A zero lifespan gives rate 0, which avoids the division and emits nothing.
  const float defaultRate = s.lifespan > 0 ? static_cast<float>(s.maxParticles) / s.lifespan : 0.0f;
  s.emissionRate = d.getFloat("emissionRate", defaultRate);
  s.angle = d.getFloat("angle");
  s.angleVariance = d.getFloat("angleVariance");
  s.speed = d.getFloat("speed");
  s.speedVariance = d.getFloat("speedVariance");
  s.gravity = Vec2(d.getFloat("gravityx"), d.getFloat("gravityy"));
  s.sourcePositionVariance = Vec2(d.getFloat("sourcePositionVariancex"), d.getFloat("sourcePositionVariancey"));
  s.startSize = d.getFloat("startParticleSize");
  s.startSizeVariance = d.getFloat("startParticleSizeVariance");
  s.finishSize = d.getFloat("finishParticleSize", -1);
  s.finishSizeVariance = d.getFloat("finishParticleSizeVariance");
  s.startColor = readColor(d, "startColor");
  s.startColorVariance = readColor(d, "startColorVariance");
  s.finishColor = readColor(d, "finishColor");
  s.finishColorVariance = readColor(d, "finishColorVariance");
  s.rotationStart = d.getFloat("rotationStart");
  s.rotationStartVariance = d.getFloat("rotationStartVariance");
  s.rotationEnd = d.getFloat("rotationEnd");
  s.rotationEndVariance = d.getFloat("rotationEndVariance");
  s.blendAdditive = d.getBool("blendAdditive", false);
  s.textureFileName = d.getString("textureFileName");
  out = s;
  return true;
}

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
  // The reader logs a missing or malformed file itself.
  std::optional<PlistDict> dict = readPropertyListFile(plistFile);
  if (!dict) return nullptr;
  ParticleSettings settings;
  if (!parseSettings(*dict, settings)) {
    logError("ParticleSystem: %s: maxParticles must be 1 or more and lifespans not negative", plistFile.c_str());
    return nullptr;
  }
  // The texture is looked up beside the plist: "fx/smoke.plist" gives "fx/", and a name without a
  // slash gives an empty prefix.
  const size_t slash = plistFile.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : plistFile.substr(0, slash + 1);
  return createWithSettings(settings, dir);
}

ParticleSystem* ParticleSystem::createWithSettings(const ParticleSettings& settings,
                                                   const std::string& textureDirectory) {
  auto* system = new ParticleSystem();
  if (!system->initWithSettings(settings, textureDirectory)) {
    // Not yet autoreleased, so this function still owns the object and deletes it directly.
    delete system;
    return nullptr;
  }
  system->autorelease();
  return system;
}

bool ParticleSystem::initWithSettings(const ParticleSettings& settings, const std::string& textureDirectory) {
  if (!Node::init()) return false;
  // Settings can arrive without going through parseSettings, and a negative count would turn into
  // a huge size in the reserve below.
  if (settings.maxParticles < 1) {
    logError("ParticleSystem: maxParticles %d, need at least 1", settings.maxParticles);
    return false;
  }
  settings_ = settings;
  // update never emits beyond this capacity, so adding particles does not reallocate.
  particles_.reserve(static_cast<size_t>(settings_.maxParticles));
  random_.seed(nextSeed());
  if (!settings_.textureFileName.empty()) {
    const std::string path = textureDirectory + settings_.textureFileName;
    Texture2D* texture = nullptr;
    if (FileUtils::getInstance().isFileExist(path)) texture = TextureCache::getInstance().addImage(path);
    if (texture) {
      texture_ = texture;
    } else {
      logWarning("ParticleSystem: texture %s not found; particles draw untextured", path.c_str());
    }
  }
  return true;
}

void ParticleSystem::setTexture(Texture2D* texture) { texture_ = texture; }

void ParticleSystem::stopSystem() {
  // Live particles stay and keep ageing in update; clearing the counter drops any unspent emission
  // time.
  active_ = false;
  elapsed_ = settings_.duration;
  emitCounter_ = 0;
}

// Restarts emission with no particles. The random generator is not reseeded, so a second run
// continues the sequence instead of repeating the first.
void ParticleSystem::resetSystem() {
  active_ = true;
  elapsed_ = 0;
  emitCounter_ = 0;
  particles_.clear();
}

void ParticleSystem::onEnter() {
  Node::onEnter();
  // Lower priorities run first, so nodes updating at the default 0 have already moved when the
  // emitter position is read.
  scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit() {
  // The particles are kept, so they freeze while off stage and carry on after the next onEnter.
  unscheduleUpdate();
  Node::onExit();
}

// Dropping 8 of the 32 bits leaves 24, which a float holds exactly. Results run from -1 to just
// below 1: 0 maps to -1 and 8388608 to 0.
float ParticleSystem::randomMinus1To1() {
  // mt19937's output is fixed by the standard (the distributions are not),
  // so this is the same on every library.
  return static_cast<float>(random_() >> 8) / 16777216.0f * 2.0f - 1.0f;
}

// Each varied property takes its own random number from the shared sequence, so adding, dropping
// or reordering a draw changes the particles that follow for the same seed.
void ParticleSystem::emitParticle(const Vec2& emitterWorld) {
  const ParticleSettings& s = settings_;
  Particle p{};
  p.timeToLive = std::max(0.0f, s.lifespan + s.lifespanVariance * randomMinus1To1());
  p.position = emitterWorld +
               Vec2(s.sourcePositionVariance.x * randomMinus1To1(), s.sourcePositionVariance.y * randomMinus1To1());
  const auto pick = [this](float base, float variance) { return clamp01(base + variance * randomMinus1To1()); };
  const float r0 = pick(s.startColor.r, s.startColorVariance.r), g0 = pick(s.startColor.g, s.startColorVariance.g);
  const float b0 = pick(s.startColor.b, s.startColorVariance.b), a0 = pick(s.startColor.a, s.startColorVariance.a);
  const float r1 = pick(s.finishColor.r, s.finishColorVariance.r), g1 = pick(s.finishColor.g, s.finishColorVariance.g);
  const float b1 = pick(s.finishColor.b, s.finishColorVariance.b), a1 = pick(s.finishColor.a, s.finishColorVariance.a);
  // A zero lifetime would divide by zero in the rates below.
  const float life = std::max(p.timeToLive, 1e-6f);
  p.r = r0, p.g = g0, p.b = b0, p.a = a0;
  // Rates are per second: red going from 1 to 0 over 2 seconds changes by -0.5.
  p.dr = (r1 - r0) / life, p.dg = (g1 - g0) / life, p.db = (b1 - b0) / life, p.da = (a1 - a0) / life;
  p.size = std::max(0.0f, s.startSize + s.startSizeVariance * randomMinus1To1());
  if (s.finishSize < 0) {
    p.deltaSize = 0;  // -1: keep the start size
  } else {
    const float end = std::max(0.0f, s.finishSize + s.finishSizeVariance * randomMinus1To1());
    p.deltaSize = (end - p.size) / life;
  }
  p.rotation = s.rotationStart + s.rotationStartVariance * randomMinus1To1();
  const float endRotation = s.rotationEnd + s.rotationEndVariance * randomMinus1To1();
  p.deltaRotation = (endRotation - p.rotation) / life;
  // Degrees to radians; with y up, 0 points right and 90 points up.
  const float angle = (s.angle + s.angleVariance * randomMinus1To1()) * 3.14159265358979323846f / 180.0f;
  const float speed = s.speed + s.speedVariance * randomMinus1To1();
  p.velocity = Vec2(std::cos(angle), std::sin(angle)) * speed;
  particles_.push_back(p);
}

// Emits first, then ages everything, so a new particle already loses a full dt in the update that
// created it.
void ParticleSystem::update(float dt) {
  const ParticleSettings& s = settings_;
  const size_t capacity = static_cast<size_t>(s.maxParticles);
  if (active_ && s.emissionRate > 0) {
    const float interval = 1.0f / s.emissionRate;
    const Vec2 emitter = convertToWorldSpaceAR(Vec2());
    // No time is banked while full, so freed slots do not trigger a burst. At 10 a second, a dt of
    // 0.25 emits two and carries 0.05 over; the small tolerance in the loop absorbs rounding.
    if (particles_.size() < capacity) emitCounter_ += dt;
    while (particles_.size() < capacity && emitCounter_ + 1e-6f >= interval) {
      emitParticle(emitter);
      emitCounter_ -= interval;
    }
    elapsed_ += dt;
    // Tested after emission, so even a duration of 0 gets one update's worth of particles. A
    // negative duration never ends by itself.
    if (s.duration >= 0 && elapsed_ >= s.duration) stopSystem();
  } else if (active_) {
    // Without a positive rate the clock still runs, so a timed system can finish and be removed.
    elapsed_ += dt;
    if (s.duration >= 0 && elapsed_ >= s.duration) stopSystem();
  }

  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.timeToLive -= dt;
    if (p.timeToLive <= 0) {
      // The last particle fills the gap and i stays put, so the moved one is processed next. This
      // is cheap but does not preserve draw order.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    // Velocity changes before position: from rest, gravity -100 and dt 0.1 give velocity -10 and a
    // move of -1.
    p.velocity += s.gravity * dt;
    p.position += p.velocity * dt;
    p.r += p.dr * dt, p.g += p.dg * dt, p.b += p.db * dt, p.a += p.da * dt;
    p.size = std::max(0.0f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
    ++i;
  }

  // Requiring emission to have stopped keeps a system that is merely between particles alive.
  if (!active_ && particles_.empty() && autoRemoveOnFinish_ && getParent()) {
    // Held by the scheduler's call-back while we return through it.
    removeFromParentAndCleanup(true);
  }
}

// The node's transform is ignored because positions are already in world space; node scale and
// rotation therefore do not affect particle quads.
void ParticleSystem::draw(DrawList& list, const AffineTransform&) {
  if (particles_.empty()) return;
  const Color3B tint = getDisplayedColor();
  const float opacity = static_cast<float>(getDisplayedOpacity()) / 255.0f;
  Rect texRect;
  if (texture_) {
    texRect = Rect(0, 0, static_cast<float>(texture_->getPixelsWide()), static_cast<float>(texture_->getPixelsHigh()));
  }
  for (const Particle& p : particles_) {
    if (p.size <= 0) continue;
    const float half = p.size / 2;
    AffineTransform t = AffineTransform::translation(p.position.x, p.position.y);
    if (p.rotation != 0) t = t * AffineTransform::rotation(p.rotation);
    QuadCommand q;
    q.texture = texture_.get();
    if (texture_) {
      q.textureId = texture_->id();
      q.textureVersion = texture_->version();
    }
    q.texRect = texRect;
    // Before rotation the order is bottom-left, bottom-right, top-left, top-right: row by row, not
    // around the edge.
    q.corners[0] = t.apply(Vec2(-half, -half));
    q.corners[1] = t.apply(Vec2(half, -half));
    q.corners[2] = t.apply(Vec2(-half, half));
    q.corners[3] = t.apply(Vec2(half, half));
    // Tint is 0 to 255 and particle colour 0 to 1: 0.5 with tint 128 gives about 0.251, or byte
    // 64. Opacity scales alpha alone.
    q.color = Color4B(toByte(p.r * tint.r / 255.0f), toByte(p.g * tint.g / 255.0f), toByte(p.b * tint.b / 255.0f),
                      toByte(p.a * opacity));
    q.blend = settings_.blendAdditive ? BlendMode::Additive : BlendMode::Normal;
    list.commands.emplace_back(q);
  }
}

}  // namespace engine
