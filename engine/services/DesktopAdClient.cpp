/*
 * Simulates an ad network on the desktop. The client and its ads share one Core, which holds the
 * clock, the event queue and the record of what is on screen; ads reach it through weak pointers,
 * so they fall silent once the client is gone. LoadAd only sets a due time. Pump then moves the
 * clock, settles the loads that are due and runs the queued events, so handlers are called from
 * Pump and not from inside LoadAd, Show or a tap.
 */
#include "engine/services/DesktopAdClient.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"

namespace engine::services {

namespace {
constexpr double kNever = std::numeric_limits<double>::infinity();
}  // namespace

// On an unknown word out is left as it was, so a caller can set its default beforehand.
bool ParseSimulatedAds(std::string_view text, SimulatedAds& out) {
  if (text == "ok")
    out = SimulatedAds::Ok;
  else if (text == "fail")
    out = SimulatedAds::Fail;
  else if (text == "never")
    out = SimulatedAds::Never;
  else
    return false;
  return true;
}

// ------------------------------------------------------------------ shared state

enum class SimState { Created, Loading, Loaded, Failed, Showing, Closed };

class SimBanner;
class SimInterstitial;

// Owned by the client alone, except while Pump holds a second reference. The ad lists are weak as
// well: callers own their ads, and an entry here does not keep one alive.
struct DesktopAdClient::Core {
  Options options;
  AdSurface* surface = nullptr;
  double now = 0.0;
  size_t requests = 0;
  std::vector<std::weak_ptr<SimBanner>> banners;
  std::vector<std::weak_ptr<SimInterstitial>> interstitials;
  // Identity of what is on screen (raw: compared only, never dereferenced after release).
  const SimBanner* visibleBanner = nullptr;
  const SimInterstitial* showing = nullptr;
  // Events waiting for the next Pump, and the batch being delivered.
  std::vector<std::function<void()>> queue;
  std::vector<std::function<void()>> delivering;

  // The clock is the time of the latest Pump, so with a delay of 0.5 a load asked for after
  // Pump(10.0) is due at 10.5. In Never mode the due time is infinite and no clock value reaches
  // it.
  double DueAfterLoad() const { return options.mode == SimulatedAds::Never ? kNever : now + options.loadDelay; }
};

namespace {
const char* kNoFill = "No fill";
}

class SimBanner final : public BannerAd, public std::enable_shared_from_this<SimBanner> {
 public:
  SimBanner(std::weak_ptr<DesktopAdClient::Core> core, std::string unit, AdSize size, AdPosition position)
      : core_(std::move(core)), unit_(std::move(unit)), size_(size), position_(position) {}

  // Releasing a visible banner takes it off the screen. The recorded address must be cleared too,
  // or a later banner created at the same address would be taken for the visible one.
  ~SimBanner() override {
    if (auto core = core_.lock())
      if (core->visibleBanner == this) {
        core->visibleBanner = nullptr;
        if (core->surface) core->surface->HideBanner();
      }
  }

  void SetEvents(BannerEvents events) override { events_ = std::move(events); }

  void LoadAd(const AdRequest& request) override {
    auto core = core_.lock();
    if (!core) return;
    ++core->requests;
    LogInfo("Ad request: banner ", unit_, " extras ", request.Describe());
    // Asking again restarts from any state. A banner that was visible stops being Loaded, so the
    // Refresh below hides it until the new load succeeds.
    state_ = SimState::Loading;
    due_ = core->DueAfterLoad();
    Refresh(*core);
  }

  void Show() override {
    wanted_ = true;
    if (auto core = core_.lock()) Refresh(*core);
  }

  void Hide() override {
    wanted_ = false;
    if (auto core = core_.lock()) Refresh(*core);
  }

  const std::string& unitId() const override { return unit_; }

  // Called from Pump.
  void Advance(DesktopAdClient::Core& core) {
    // Only a pending load can be settled, and the state changes at once, so each LoadAd gives at
    // most one loaded or failed event.
    if (state_ != SimState::Loading || core.now < due_) return;
    if (core.options.mode == SimulatedAds::Ok) {
      state_ = SimState::Loaded;
      LogInfo("Ad loaded: banner ", unit_);
      Post(core, [](SimBanner& b) {
        if (b.events_.onLoaded) b.events_.onLoaded();
      });
    } else {
      state_ = SimState::Failed;
      LogInfo("Ad failed to load: banner ", unit_, " (", kNoFill, ")");
      Post(core, [](SimBanner& b) {
        if (b.events_.onFailedToLoad) b.events_.onFailedToLoad(kNoFill);
      });
    }
    // Show may have been called before the load finished; this is where such a banner appears.
    Refresh(core);
  }

  // A tap may arrive after the banner was hidden or replaced, so it counts only while this banner
  // is the visible one.
  void Tapped() {
    auto core = core_.lock();
    if (!core || core->visibleBanner != this) return;
    Post(*core, [](SimBanner& b) {
      if (b.events_.onOpening) b.events_.onOpening();
    });
  }

 private:
  void Post(DesktopAdClient::Core& core, void (*deliver)(SimBanner&)) {
    // The weak pointer keeps the queue from prolonging an ad's life: released before delivery, it
    // delivers nothing. Handlers are looked up at delivery time, so SetEvents still affects events
    // already queued.
    core.queue.emplace_back([weak = weak_from_this(), deliver] {
      if (auto self = weak.lock()) deliver(*self);
    });
  }

  // Brings the screen in line with wanted_ and state_, and does nothing when they already agree,
  // so it can follow any change. There is one place for a banner: a newly visible one takes it
  // over, and hiding a banner that no longer holds the place leaves the current one alone.
  void Refresh(DesktopAdClient::Core& core) {
    const bool visible = wanted_ && state_ == SimState::Loaded;
    if (visible && core.visibleBanner != this) {
      core.visibleBanner = this;
      if (core.surface)
        core.surface->ShowBanner(size_, position_, unit_, [weak = weak_from_this()] {
          if (auto self = weak.lock()) self->Tapped();
        });
    } else if (!visible && core.visibleBanner == this) {
      core.visibleBanner = nullptr;
      if (core.surface) core.surface->HideBanner();
    }
  }

  std::weak_ptr<DesktopAdClient::Core> core_;
  std::string unit_;
  AdSize size_;
  AdPosition position_;
  BannerEvents events_;
  SimState state_ = SimState::Created;
  double due_ = kNever;
  // Kept apart from state_, so a Show before loading is remembered and a failed or repeated load
  // does not lose it.
  bool wanted_ = false;
};

class SimInterstitial final : public InterstitialAd, public std::enable_shared_from_this<SimInterstitial> {
 public:
  SimInterstitial(std::weak_ptr<DesktopAdClient::Core> core, std::string unit)
      : core_(std::move(core)), unit_(std::move(unit)) {}

  // Releasing a showing ad removes it from the surface without an onClosed event, since its
  // handlers go with it.
  ~SimInterstitial() override {
    if (auto core = core_.lock())
      if (core->showing == this) {
        core->showing = nullptr;
        if (core->surface) core->surface->HideInterstitial();
      }
  }

  void SetEvents(InterstitialEvents events) override { events_ = std::move(events); }

  void LoadAd(const AdRequest& request) override {
    auto core = core_.lock();
    if (!core) return;
    // A new load would overwrite Showing, and Close acts only in that state, so the ad on screen
    // could no longer be closed.
    if (state_ == SimState::Showing) {
      LogWarning("Ad request for interstitial ", unit_, " while it is showing; ignored");
      return;
    }
    ++core->requests;
    LogInfo("Ad request: interstitial ", unit_, " extras ", request.Describe());
    state_ = SimState::Loading;
    due_ = core->DueAfterLoad();
  }

  bool IsLoaded() const override { return state_ == SimState::Loaded; }

  void Show() override {
    auto core = core_.lock();
    if (!core) return;
    if (state_ != SimState::Loaded) {
      LogWarning("Interstitial ", unit_, " asked to show before it has loaded; nothing shown");
      return;
    }
    // The refused ad stays Loaded and can be shown once the other one has closed.
    if (core->showing) {
      LogWarning("Interstitial ", unit_, " asked to show while another one is showing; nothing shown");
      return;
    }
    state_ = SimState::Showing;
    core->showing = this;
    LogInfo("Ad shown: interstitial ", unit_);
    if (core->surface)
      core->surface->ShowInterstitial(unit_, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->Close();
      });
    Post(*core, [](SimInterstitial& i) {
      if (i.events_.onOpening) i.events_.onOpening();
    });
  }

  const std::string& unitId() const override { return unit_; }

  // Works like the banner's Advance but never touches the surface: an interstitial appears only
  // when Show is called.
  void Advance(DesktopAdClient::Core& core) {
    if (state_ != SimState::Loading || core.now < due_) return;
    if (core.options.mode == SimulatedAds::Ok) {
      state_ = SimState::Loaded;
      LogInfo("Ad loaded: interstitial ", unit_);
      Post(core, [](SimInterstitial& i) {
        if (i.events_.onLoaded) i.events_.onLoaded();
      });
    } else {
      state_ = SimState::Failed;
      LogInfo("Ad failed to load: interstitial ", unit_, " (", kNoFill, ")");
      Post(core, [](SimInterstitial& i) {
        if (i.events_.onFailedToLoad) i.events_.onFailedToLoad(kNoFill);
      });
    }
  }

  // Reached from the surface's callback and from CloseShowingInterstitial. The first call leaves
  // Showing, so a second one returns false and onClosed is queued once per show. From Closed, only
  // a new LoadAd makes the ad showable again.
  bool Close() {
    auto core = core_.lock();
    if (!core || state_ != SimState::Showing) return false;
    state_ = SimState::Closed;
    core->showing = nullptr;
    LogInfo("Ad closed: interstitial ", unit_);
    if (core->surface) core->surface->HideInterstitial();
    Post(*core, [](SimInterstitial& i) {
      if (i.events_.onClosed) i.events_.onClosed();
    });
    return true;
  }

 private:
  void Post(DesktopAdClient::Core& core, void (*deliver)(SimInterstitial&)) {
    core.queue.emplace_back([weak = weak_from_this(), deliver] {
      if (auto self = weak.lock()) deliver(*self);
    });
  }

  std::weak_ptr<DesktopAdClient::Core> core_;
  std::string unit_;
  InterstitialEvents events_;
  SimState state_ = SimState::Created;
  double due_ = kNever;
};

// ------------------------------------------------------------------ client

DesktopAdClient::DesktopAdClient(Options options, AdSurface* surface) : core_(std::make_shared<Core>()) {
  core_->options = options;
  core_->surface = surface;
}

DesktopAdClient::~DesktopAdClient() {
  // Another client may have been installed since; only this client's own registration is
  // withdrawn.
  if (AdClient::Current() == this) AdClient::SetCurrent(nullptr);
}

std::shared_ptr<BannerAd> DesktopAdClient::CreateBanner(std::string unitId, AdSize size, AdPosition position) {
  auto banner = std::make_shared<SimBanner>(core_, std::move(unitId), size, position);
  core_->banners.push_back(banner);
  return banner;
}

std::shared_ptr<InterstitialAd> DesktopAdClient::CreateInterstitial(std::string unitId) {
  auto ad = std::make_shared<SimInterstitial>(core_, std::move(unitId));
  core_->interstitials.push_back(ad);
  return ad;
}

namespace {
template <class T>
void AdvanceAll(std::vector<std::weak_ptr<T>>& ads, DesktopAdClient::Core& core) {
  // Released ads are swept out here, so the lists do not grow with every ad ever created.
  ads.erase(std::remove_if(ads.begin(), ads.end(), [](const std::weak_ptr<T>& w) { return w.expired(); }), ads.end());
  for (size_t i = 0; i < ads.size(); ++i)  // by index: a load may add ads
    if (auto ad = ads[i].lock()) ad->Advance(core);
}
}  // namespace

void DesktopAdClient::Pump(double unscaledNow) {
  // Keep the core alive while handlers run: one may release the client's last owner.
  std::shared_ptr<Core> core = core_;
  // Set before anything else, because due times are compared with it and a LoadAd made inside a
  // handler counts its delay from it.
  core->now = unscaledNow;
  // Loads are settled before the queue is delivered, so onLoaded arrives in the same Pump in which
  // the load falls due.
  AdvanceAll(core->banners, *core);
  AdvanceAll(core->interstitials, *core);
  if (core->queue.empty()) return;
  // Handlers may post more events (a close followed by a new request): those wait for
  // the next Pump, so one delivery never loops.
  core->delivering.swap(core->queue);
  // Handlers append to queue and not to the batch being walked, so this loop's iterators stay
  // valid.
  for (auto& deliver : core->delivering) deliver();
  core->delivering.clear();
}

bool DesktopAdClient::CloseShowingInterstitial() {
  // The showing ad is found by comparing addresses with live entries, so the raw pointer in the
  // core is never followed.
  for (auto& w : core_->interstitials)
    if (auto ad = w.lock())
      if (core_->showing == ad.get()) return ad->Close();
  return false;
}

// True means the tap was accepted; onOpening itself runs in the next Pump.
bool DesktopAdClient::TapVisibleBanner() {
  for (auto& w : core_->banners)
    if (auto b = w.lock())
      if (core_->visibleBanner == b.get()) {
        b->Tapped();
        return true;
      }
  return false;
}

bool DesktopAdClient::interstitialShowing() const { return core_->showing != nullptr; }
bool DesktopAdClient::bannerVisible() const { return core_->visibleBanner != nullptr; }
size_t DesktopAdClient::requestCount() const { return core_->requests; }
const DesktopAdClient::Options& DesktopAdClient::options() const { return core_->options; }

}  // namespace engine::services
