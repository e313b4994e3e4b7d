#include "audio/gst_output.hpp"

#include <gst/gst.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "core/sounds.hpp"

namespace noravel {
namespace {

// Opening a local file takes milliseconds; this only guards against a pipeline that
// never pre-rolls.
constexpr GstClockTime kPrerollLimit = 10 * GST_SECOND;

struct GstUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};

// One full (sunk) reference to a GStreamer object.
template <class T>
using GstPtr = std::unique_ptr<T, GstUnref>;

// Takes the floating reference of a new element as a full one.
GstPtr<GstElement> sunk(GstElement* element) { return GstPtr<GstElement>(GST_ELEMENT(gst_object_ref_sink(element))); }

void init_gstreamer_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        // Streaming threads come from GLib's shared pool, whose idle threads end after 15 s, so
        // every adhan made new ones. Each new thread is handed the next malloc arena in turn and
        // left the decoder's freed buffers there: the host grew by about 0.1 MB an adhan. Keep
        // a few idle threads for good, so the same ones (and arenas) serve every sound.
        g_thread_pool_set_max_idle_time(0);
        g_thread_pool_set_max_unused_threads(4);
        // mpg123 and libav's MP3 decoder ship at the same rank; mpg123 needs far less
        // memory, so make it the one playbin picks.
        g_autoptr(GstPluginFeature) mpg123 = gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec");
        if (mpg123 != nullptr) gst_plugin_feature_set_rank(mpg123, GST_RANK_PRIMARY);
    });
}

std::string error_text(const GError* err, const char* fallback) {
    return (err && err->message && *err->message) ? err->message : fallback;
}

// Text of an ERROR or WARNING message.
std::string message_text(GstMessage* msg) {
    g_autoptr(GError) err = nullptr;
    g_autofree gchar* debug = nullptr;
    if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
        gst_message_parse_error(msg, &err, &debug);
    } else {
        gst_message_parse_warning(msg, &err, &debug);
    }
    return error_text(err, "unknown GStreamer error");
}

GstPtr<GstElement> make_audio_sink() {
    const char* description = std::getenv(kAudioSinkEnv);
    if (description == nullptr || *description == '\0') {
        GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr);
        if (sink == nullptr) throw std::runtime_error("no element \"autoaudiosink\"");
        return sunk(sink);
    }
    g_autoptr(GError) err = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description, TRUE, &err);
    GstPtr<GstElement> owned = bin != nullptr ? sunk(bin) : nullptr;
    // A bin may come back together with a recoverable error; refuse it all the same.
    if (!owned || err != nullptr) throw std::runtime_error(error_text(err, "invalid audio sink description"));
    return owned;
}

// playbin's own soft volume leaks its volume element with every pipeline (GStreamer 1.22);
// a gain stage of ours in front of the sink goes away with the pipeline.
constexpr guint kPlayFlagSoftVolume = 1u << 4;

// The sink behind a volume stage, in one bin.
GstPtr<GstElement> make_output(double gain) {
    const GstPtr<GstElement> sink = make_audio_sink();
    GstPtr<GstElement> bin = sunk(gst_bin_new(nullptr));
    gst_bin_add(GST_BIN(bin.get()), sink.get());
    // The bin takes the floating reference of the new element.
    GstElement* volume = gst_element_factory_make("volume", nullptr);
    if (volume == nullptr || !gst_bin_add(GST_BIN(bin.get()), volume) || !gst_element_link(volume, sink.get()))
        throw std::runtime_error("could not build the audio output");
    g_object_set(volume, "volume", gain, nullptr);
    g_autoptr(GstPad) input = gst_element_get_static_pad(volume, "sink");
    // The bin takes the floating reference of the ghost pad.
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", input));
    return bin;
}

bool is_factory(GstElement* element, const char* name) {
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory != nullptr && g_strcmp0(GST_OBJECT_NAME(factory), name) == 0;
}

// autoaudiosink reports a device it cannot open only as a warning and then plays into
// a fakesink of its own: that is silence, not a started sound.
bool fell_back_to_fake_sink(GstElement* sink) {
    if (!GST_IS_BIN(sink)) return false;
    bool fake = false;
    g_autoptr(GstIterator) it = gst_bin_iterate_recurse(GST_BIN(sink));
    g_auto(GValue) item = G_VALUE_INIT;
    for (bool done = false; !done;) {
        switch (gst_iterator_next(it, &item)) {
            case GST_ITERATOR_OK: {
                auto* element = GST_ELEMENT(g_value_get_object(&item));
                g_autoptr(GstObject) parent = gst_object_get_parent(GST_OBJECT(element));
                if (parent != nullptr && is_factory(GST_ELEMENT(parent), "autoaudiosink") &&
                    is_factory(element, "fakesink"))
                    fake = true;
                g_value_reset(&item);
                break;
            }
            case GST_ITERATOR_RESYNC:
                fake = false;
                gst_iterator_resync(it);
                break;
            default:
                done = true;
        }
    }
    return fake;
}

class GstPlayingSound final : public PlayingSound {
public:
    GstPlayingSound() {
        GstElement* playbin = gst_element_factory_make("playbin", nullptr);
        if (playbin == nullptr) throw std::runtime_error("no element \"playbin\"");
        pipeline_ = sunk(playbin);
        bus_.reset(gst_element_get_bus(pipeline_.get()));
    }

    GstPlayingSound(const GstPlayingSound&) = delete;
    GstPlayingSound& operator=(const GstPlayingSound&) = delete;

    ~GstPlayingSound() override { gst_element_set_state(pipeline_.get(), GST_STATE_NULL); }

    // Pre-rolls the file and starts it; throws with GStreamer's text on any failure.
    void open(const std::string& path, float volume) {
        // Opening a FIFO or a device would block inside the state change below, where no
        // pre-roll deadline reaches; only regular files go to the file source.
        if (auto reason = unplayable_file_reason(path)) throw std::runtime_error(*reason);
        // Gain is linear; the port promises 0..1 but a louder-than-source value would
        // clip, so hold the range here too.
        const double gain = std::clamp(static_cast<double>(volume), 0.0, 1.0);
        audio_sink_ = make_output(gain);
        g_autoptr(GError) err = nullptr;
        g_autofree gchar* uri = gst_filename_to_uri(path.c_str(), &err);
        if (uri == nullptr) throw std::runtime_error(error_text(err, "invalid file name"));
        // playbin takes the floating reference of the new fake sink.
        GstElement* video_sink = gst_element_factory_make("fakesink", nullptr);
        guint flags = 0;
        g_object_get(pipeline_.get(), "flags", &flags, nullptr);
        g_object_set(pipeline_.get(), "uri", uri, "audio-sink", audio_sink_.get(), "video-sink", video_sink, "flags",
                     flags & ~kPlayFlagSoftVolume, nullptr);

        const GstStateChangeReturn ret = gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
        std::optional<std::string> sink_warning;
        if (ret == GST_STATE_CHANGE_FAILURE) fail_with_bus_error("could not open " + path);
        if (ret == GST_STATE_CHANGE_ASYNC) {
            wait_for_preroll(sink_warning);
        }
        drain_preroll_messages(sink_warning);

        gint audio_streams = 0;
        g_object_get(pipeline_.get(), "n-audio", &audio_streams, nullptr);
        if (audio_streams <= 0) throw std::runtime_error("no audio stream in " + path);
        if (fell_back_to_fake_sink(audio_sink_.get())) {
            throw std::runtime_error(sink_warning.value_or("no audio output device"));
        }

        if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            fail_with_bus_error("could not play " + path);
        }
    }

    bool finished() override {
        if (!finished_) {
            // Popping with a filter discards everything else, so the bus never piles up.
            for (;;) {
                g_autoptr(GstMessage) msg =
                    gst_bus_pop_filtered(bus_.get(), static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
                if (msg == nullptr) break;
                finished_ = true;
            }
        }
        return finished_;
    }

    void stop() override {
        gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
        finished_ = true;
    }

private:
    static constexpr auto kPrerollMessages =
        static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR | GST_MESSAGE_WARNING);

    [[noreturn]] void fail_with_bus_error(const std::string& fallback) {
        g_autoptr(GstMessage) msg = gst_bus_pop_filtered(bus_.get(), GST_MESSAGE_ERROR);
        if (msg == nullptr) throw std::runtime_error(fallback);
        throw std::runtime_error(message_text(msg));
    }

    // Handles one ERROR/WARNING message and takes its reference; returns true for ASYNC_DONE.
    bool handle_preroll_message(GstMessage* taken, std::optional<std::string>& sink_warning) {
        g_autoptr(GstMessage) msg = taken;
        const GstMessageType type = GST_MESSAGE_TYPE(msg);
        if (type == GST_MESSAGE_ERROR) throw std::runtime_error(message_text(msg));
        if (type == GST_MESSAGE_WARNING && !sink_warning &&
            (GST_MESSAGE_SRC(msg) == GST_OBJECT(audio_sink_.get()) ||
             gst_object_has_as_ancestor(GST_MESSAGE_SRC(msg), GST_OBJECT(audio_sink_.get())))) {
            sink_warning = message_text(msg);
        }
        return type == GST_MESSAGE_ASYNC_DONE;
    }

    void wait_for_preroll(std::optional<std::string>& sink_warning) {
        const GstClockTime deadline = gst_util_get_timestamp() + kPrerollLimit;
        for (;;) {
            const GstClockTime now = gst_util_get_timestamp();
            GstMessage* msg =
                now < deadline ? gst_bus_timed_pop_filtered(bus_.get(), deadline - now, kPrerollMessages) : nullptr;
            if (msg == nullptr) throw std::runtime_error("timed out opening the sound");
            if (handle_preroll_message(msg, sink_warning)) return;
        }
    }

    // A synchronous state change leaves its messages queued; read them too.
    void drain_preroll_messages(std::optional<std::string>& sink_warning) {
        while (GstMessage* msg = gst_bus_pop_filtered(bus_.get(), kPrerollMessages)) {
            handle_preroll_message(msg, sink_warning);
        }
    }

    // Released in the reverse order: the sink, the bus, then the pipeline.
    GstPtr<GstElement> pipeline_;
    GstPtr<GstBus> bus_;
    GstPtr<GstElement> audio_sink_;
    bool finished_ = false;
};

}  // namespace

GstAudioOutput::GstAudioOutput() { init_gstreamer_once(); }

std::unique_ptr<PlayingSound> GstAudioOutput::start(const std::string& path, float volume) {
    auto sound = std::make_unique<GstPlayingSound>();
    sound->open(path, volume);
    return sound;
}

}  // namespace noravel
