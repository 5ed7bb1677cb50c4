#include "framework/RegEx.h"

#include "framework/Exception.h"

#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <QString>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace fw {

namespace {

// Per search and start position; generous for real patterns, a few tens of milliseconds for a
// runaway one.
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 16 * 1024 * 1024;
constexpr size_t kCacheCapacity = 256;
// Steps a start position may take under a budget before it is looked at alone. Ordinary
// patterns stay far below (the bundled definitions need at most a few dozen); each doubling
// costs a rerun.
constexpr int64_t kStepLimit = 16;

QString engineMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, 256);
    if (n < 0)
        return QStringLiteral("error %1").arg(code);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(buffer), n);
}

} // namespace

struct RegExCode {
    pcre2_code *code = nullptr;
    uint32_t pairs = 0; // capture groups + 1: the offset pairs a match can set
    uint32_t minLength = 0; // no match is shorter: a shorter rest of a text is not searched
    bool jit = false;   // JIT-compiled: searched through the JIT entry directly
    bool partial = false; // made for windows short of the text's end: always searched for partial matches
    // The engine's set of the code units a match can begin with (those above 255 as 255),
    // when it made one: it starts no attempt at any other.
    std::array<uint8_t, 32> firstMap{};
    bool hasFirstMap = false;
    // The same set a byte per code unit (255 for everything from it on): firstPossibleStart
    // runs over every blank run of a line, and a byte reads faster than a bit.
    std::array<uint8_t, 256> firstUnits{};
    // No search with it reads further back than this before where it starts.
    int64_t lookBack = 0;
    std::u32string source; // the pattern, kept for code with a callout before every item
    QString error;      // why the pattern did not compile
    ~RegExCode() { pcre2_code_free(code); }
};

namespace {

std::shared_ptr<const RegExCode> compile(const std::u32string &pattern, uint32_t options, bool partial)
{
    auto out = std::make_shared<RegExCode>();
    out->partial = partial;
    if (options & PCRE2_AUTO_CALLOUT)
        out->source = pattern;
    pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    out->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                              options, &error, &offset, context);
    pcre2_compile_context_free(context);
    if (!out->code) {
        out->error = QStringLiteral("Regular expression error at offset %1: %2")
                         .arg(offset).arg(engineMessage(error));
        return out;
    }
    uint32_t groups = 0;
    pcre2_pattern_info(out->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    out->pairs = groups + 1;
    // The engine's own bound, which it checks itself before it looks at any position.
    if (pcre2_pattern_info(out->code, PCRE2_INFO_MINLENGTH, &out->minLength) != 0)
        out->minLength = 0;
    const uint8_t *map = nullptr;
    if (pcre2_pattern_info(out->code, PCRE2_INFO_FIRSTBITMAP, &map) == 0 && map) {
        std::copy_n(map, out->firstMap.size(), out->firstMap.begin());
        out->hasFirstMap = true;
        for (size_t unit = 0; unit < out->firstUnits.size(); ++unit)
            out->firstUnits[unit] = (map[unit / 8] >> (unit % 8)) & 1u;
    }
    // The engine tells the longest move back of one look-behind; nested ones add up, so each
    // opener that could be one counts that much (a "(*" verb too), and \b or a multi-line ^
    // after the deepest peeks a line end's two characters further.
    uint32_t most = 0;
    if (pcre2_pattern_info(out->code, PCRE2_INFO_MAXLOOKBEHIND, &most) != 0)
        most = 65535;
    int64_t openers = 0;
    for (size_t i = 0; i + 1 < pattern.size(); ++i)
        if (pattern[i] == U'(' && (pattern[i + 1] == U'*' || (pattern[i + 1] == U'?' && i + 2 < pattern.size() && pattern[i + 2] == U'<')))
            ++openers;
    out->lookBack = int64_t(most) * std::max<int64_t>(openers, 1) + 2;
    // Without JIT the interpreter runs. Only the one mode is compiled: each costs as much.
    out->jit = pcre2_jit_compile(out->code, partial ? PCRE2_JIT_PARTIAL_HARD : PCRE2_JIT_COMPLETE) == 0;
    return out;
}

// Least recently used entries leave first; objects keep the code they hold.
class CodeCache {
public:
    std::shared_ptr<const RegExCode> get(const std::u32string &pattern, uint32_t options, bool partial = false)
    {
        const uint64_t mode = options | uint64_t(partial) << 32;
        std::lock_guard lock(mutex_);
        // Looked up without copying the pattern: objects made per call (marker and symbol
        // searches) hit the cache on every line.
        if (auto it = index_.find(KeyView{pattern, mode}); it != index_.end()) {
            entries_.splice(entries_.begin(), entries_, it->second);
            return it->second->second;
        }
        Key key{pattern, mode};
        auto code = compile(pattern, options, partial);
        entries_.emplace_front(key, code);
        index_.emplace(std::move(key), entries_.begin());
        if (entries_.size() > kCacheCapacity) {
            index_.erase(entries_.back().first);
            entries_.pop_back();
        }
        return code;
    }

private:
    // The options, and whether the code is made for partial matching above them.
    using Key = std::pair<std::u32string, uint64_t>;
    using KeyView = std::pair<std::u32string_view, uint64_t>;
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(const KeyView &k) const
        {
            return std::hash<std::u32string_view>()(k.first) * 31 + k.second;
        }
        size_t operator()(const Key &k) const { return (*this)(KeyView{k.first, k.second}); }
    };
    struct KeyEqual {
        using is_transparent = void;
        static KeyView view(const Key &k) { return {k.first, k.second}; }
        static const KeyView &view(const KeyView &k) { return k; }
        template <class A, class B>
        bool operator()(const A &a, const B &b) const { return view(a) == view(b); }
    };
    using Entries = std::list<std::pair<Key, std::shared_ptr<const RegExCode>>>;
    std::mutex mutex_;
    Entries entries_;
    std::unordered_map<Key, Entries::iterator, KeyHash, KeyEqual> index_;
};

CodeCache &codeCache()
{
    static CodeCache cache;
    return cache;
}

// Limits, JIT stack and match data for the searches of one thread. Searches under a budget
// have a context of their own, which rests at kStepLimit without a callout: the common budgeted
// search then sets nothing up.
class MatchEnvironment {
public:
    MatchEnvironment()
        : context_(pcre2_match_context_create(nullptr)),
          budgetContext_(pcre2_match_context_create(nullptr)),
          jitStack_(pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr))
    {
        if (!context_ || !budgetContext_)
            throw std::bad_alloc();
        pcre2_set_match_limit(context_, kMatchLimit);
        pcre2_set_match_limit(budgetContext_, uint32_t(kStepLimit));
        for (pcre2_match_context *c : {context_, budgetContext_}) {
            pcre2_set_heap_limit(c, kHeapLimitKiB);
            if (jitStack_)
                pcre2_jit_stack_assign(c, nullptr, jitStack_);
        }
    }
    ~MatchEnvironment()
    {
        pcre2_match_data_free(data_);
        pcre2_jit_stack_free(jitStack_);
        pcre2_match_context_free(budgetContext_);
        pcre2_match_context_free(context_);
    }
    MatchEnvironment(const MatchEnvironment &) = delete;
    MatchEnvironment &operator=(const MatchEnvironment &) = delete;

    pcre2_match_context *context() const { return context_; }
    pcre2_match_context *budgetContext() const { return budgetContext_; }

    pcre2_match_data *dataFor(const RegExCode &code)
    {
        if (!data_ || pairs_ < code.pairs) [[unlikely]] {
            pcre2_match_data_free(data_);
            pairs_ = code.pairs;
            data_ = pcre2_match_data_create(pairs_, nullptr);
            if (!data_)
                throw std::bad_alloc();
            ovector_ = pcre2_get_ovector_pointer(data_);
        }
        return data_;
    }
    // The offsets of the last run (the match data's own, found once for each match data).
    const PCRE2_SIZE *ovector() const { return ovector_; }

private:
    pcre2_match_context *context_;
    pcre2_match_context *budgetContext_;
    pcre2_jit_stack *jitStack_;
    pcre2_match_data *data_ = nullptr;
    const PCRE2_SIZE *ovector_ = nullptr;
    uint32_t pairs_ = 0;
};

// The thread's environment once made: a plain pointer, read without the guarded access to
// the object itself, as every search asks for it.
thread_local MatchEnvironment *madeEnvironment = nullptr;

[[gnu::noinline]] MatchEnvironment &makeEnvironment()
{
    thread_local MatchEnvironment environment;
    madeEnvironment = &environment;
    return environment;
}

inline MatchEnvironment &matchEnvironment()
{
    if (MatchEnvironment *made = madeEnvironment) [[likely]]
        return *made;
    return makeEnvironment();
}

const std::shared_ptr<const std::u32string> &emptyText()
{
    static const auto empty = std::make_shared<const std::u32string>();
    return empty;
}

} // namespace

void RegExMatch::throwOutOfBounds(int i) const
{
    throw OutOfBoundsException(QStringLiteral("No sub-expression %1 in a match with %2")
                                   .arg(i).arg(SubExpressionCount()));
}

std::u32string RegExMatch::SubExpressionString(int i) const
{
    const int length = SubExpressionLength(i);
    if (length == 0)
        return {};
    return text_->substr(size_t(base_ + offsetsOf(i)[0]), size_t(length));
}

inline int *RegExMatch::keep(int first, int count)
{
    first_ = first;
    count_ = count;
    const int n = stored();
    if (n <= 2 * kInlineGroups)
        return inline_;
    heap_ = new int[size_t(n)];
    return heap_;
}

void RegExMatch::copyFrom(const RegExMatch &other)
{
    const int n = other.stored();
    if (n > 2 * kInlineGroups) {
        heap_ = new int[size_t(n)];
        std::copy_n(other.heap_, n, heap_);
    } else {
        std::memcpy(inline_, other.inline_, sizeof inline_);
    }
    text_ = other.text_;
    base_ = other.base_;
    first_ = other.first_;
    std::memcpy(whole_, other.whole_, sizeof whole_);
    count_ = other.count_;
}

RegEx::RegEx() : text_(emptyText()), subject_(*text_) {}

void RegEx::setSearchPattern(std::u32string pattern)
{
    setSearchPattern(std::move(pattern), std::u32string());
}

void RegEx::setSearchPattern(std::u32string pattern, std::u32string form)
{
    pattern_ = std::move(pattern);
    form_ = form == pattern_ ? std::u32string() : std::move(form);
    quickForm_.clear();
    keepsStart_ = pattern_.find(U"\\G") != std::u32string::npos || form_.find(U"\\G") != std::u32string::npos;
    code_.reset();
    runsForm_ = false;
    forgetForms();
}

void RegEx::forgetForms()
{
    forms_ = {};
    quickCode_.reset();
    quickRun_ = nullptr;
}

void RegEx::setQuickForm(std::u32string form)
{
    quickForm_ = std::move(form);
    quickCode_.reset();
    quickRun_ = nullptr;
}

inline const RegExCode &RegEx::quick(const RegExCode &c)
{
    // Asked for at every search: answered once for the code at hand (the compiled code, which
    // every change of it forgets the answer with).
    if (quickRun_)
        return *quickRun_;
    if (quickForm_.empty())
        return *(quickRun_ = &c);
    if (!quickCode_)
        quickCode_ = codeCache().get(quickForm_, codeOptions_);
    // Without the JIT the engine would count the look-aheads against its step limit.
    return *(quickRun_ = quickCode_->code && quickCode_->jit && c.jit ? quickCode_.get() : &c);
}

namespace {

uint32_t compileOptions(const RegExOptions &options)
{
    return PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (options.CaseSensitive ? 0 : PCRE2_CASELESS)
        | (options.DotMatchAll ? PCRE2_DOTALL : 0);
}

} // namespace

// Every search asks first: the common answer, the code at hand, is kept inline.
inline const RegExCode &RegEx::compiled()
{
    if (code_ && codeOptions_ == compileOptions(Options) && code_->code) [[likely]]
        return *code_;
    return compileNow();
}

const RegExCode &RegEx::compileNow()
{
    const uint32_t options = compileOptions(Options);
    if (!code_ || codeOptions_ != options) {
        code_.reset();
        runsForm_ = false;
        if (!form_.empty()) {
            code_ = codeCache().get(form_, options);
            runsForm_ = code_->code != nullptr;
        }
        if (!runsForm_)
            code_ = codeCache().get(pattern_, options);
        codeOptions_ = options;
        forgetForms();
    }
    if (!code_->code)
        throw RegExException(code_->error);
    return *code_;
}

inline void RegEx::setSubject(const std::shared_ptr<const std::u32string> &text, std::u32string_view part)
{
    // Mostly the same part again (the searches of one line): the switch stays out of the way.
    if (text != text_ || part.data() != subject_.data() || part.size() != subject_.size()) [[unlikely]]
        switchSubject(text, part);
}

void RegEx::switchSubject(const std::shared_ptr<const std::u32string> &text, std::u32string_view part)
{
    // The remembered empty match only counts in the same text.
    if (emptyMatchAt_ >= 0 && part != subject_)
        emptyMatchAt_ = -1;
    if (text_ != text) // another part of the same text keeps its reference as it is
        text_ = text;
    subject_ = part;
}

std::optional<RegExMatch> RegEx::Search(const std::u32string &text, int start)
{
    if (emptyMatchAt_ < 0 || subject_ != text) {
        text_ = std::make_shared<const std::u32string>(text);
        subject_ = *text_;
        emptyMatchAt_ = -1;
    }
    SearchStartPosition = start;
    return Search();
}

std::optional<RegExMatch> RegEx::Search(const std::shared_ptr<const std::u32string> &text, int start)
{
    const std::shared_ptr<const std::u32string> &given = text ? text : emptyText();
    setSubject(given, *given);
    SearchStartPosition = start;
    return Search();
}

std::optional<RegExMatch> RegEx::Search(const std::shared_ptr<const std::u32string> &text, int offset,
                                        int length, int start)
{
    const std::shared_ptr<const std::u32string> &given = text ? text : emptyText();
    setSubject(given, std::u32string_view(*given).substr(size_t(offset), size_t(length)));
    SearchStartPosition = start;
    return Search();
}

namespace {

// One engine run over subject from start, answering as the engine does; the offsets are left
// in data. Code made for partial matching treats the subject's end as a window's: a match that
// would look at what lies beyond it answers PCRE2_ERROR_PARTIAL.
int engineRun(const RegExCode &c, std::u32string_view subject, size_t start, uint32_t options,
              pcre2_match_data *data, pcre2_match_context *context)
{
    static constexpr char32_t kNothing[1] = {U'\0'};
    if (c.partial)
        options |= PCRE2_PARTIAL_HARD;
    const auto *units = reinterpret_cast<PCRE2_SPTR>(subject.empty() ? kNothing : subject.data());
    // The JIT entry answers exactly as pcre2_match, which only adds per-call checks before
    // handing over to it (it falls back to the interpreter only for options never given here).
    return c.jit ? pcre2_jit_match(c.code, units, subject.size(), start, options, data, context)
                 : pcre2_match(c.code, units, subject.size(), start, options, data, context);
}

[[noreturn, gnu::noinline]] void engineFailed(int rc)
{
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT
        || rc == PCRE2_ERROR_JIT_STACKLIMIT)
        throw RegExLimitException(QStringLiteral("Regular expression search failed: %1").arg(engineMessage(rc)));
    throw RegExException(QStringLiteral("Regular expression search failed: %1").arg(engineMessage(rc)));
}

// Raises for an engine failure (limits, stack), answers 0 when nothing matched.
inline int checked(int rc)
{
    if (rc > 0) [[likely]]
        return rc;
    if (rc == PCRE2_ERROR_NOMATCH)
        return 0;
    engineFailed(rc);
}

// The most sub-expressions a match made without the engine (matchAfter) has.
constexpr int kMadeSubExpressions = 32;

// ---- Budgets --------------------------------------------------------------------------------

constexpr uint32_t kProbeCallout = 255;
// A position passed over by the probe's callout costs about as much time as this many steps.
constexpr int64_t kPassOverSteps = 4;
// The engine counts a step once however far it runs: a repeat of one character scans on to
// where the repeat ends, a back-reference compares all of the captured text. Running over this
// many characters takes about as long as one step.
constexpr int64_t kRunPerStep = 2;
// How far the plain run that gives every position kStepLimit steps sees beyond the first
// position not yet known to fail; no step of it runs further. Ordinary searches stop long
// before it, and the rest of a line shorter than it is searched as it is.
constexpr size_t kWindow = 256;
// The window a position looked at alone is shown first: an attempt that runs further has its
// steps and the characters they run over counted as it runs (which slows the engine down
// several times, so attempts that stay close, however many steps they take, are not counted).
constexpr size_t kAloneWindow = 64;
// The first window a counted attempt is shown where the reach must stay close (see
// budgetedSearch).
constexpr size_t kCountedWindow = 4096;

// What a step that may run over that many characters costs.
int64_t runsOver(size_t characters)
{
    return std::max<int64_t>(1, (int64_t(characters) + kRunPerStep - 1) / kRunPerStep);
}

thread_local RegExBudget *installedBudget = nullptr;

[[noreturn]] void budgetSpent()
{
    throw RegExBudgetException(
        QStringLiteral("Regular expression search stopped: the searches took more work than their budget allows"));
}

// The probe form of a pattern: its leading option settings (which must stay first), a callout,
// then the pattern as one group, so that the callout comes at every start position the engine
// tries. A trailing \E closes an open \Q (and is ignored otherwise). calloutEnd is where the
// engine reports the callout to be.
std::u32string probePattern(const std::u32string &pattern, size_t &calloutEnd)
{
    static const std::u32string_view kLeading[] = {
        U"UTF", U"UCP", U"NO_AUTO_POSSESS", U"NO_DOTSTAR_ANCHOR", U"NO_JIT", U"NO_START_OPT",
        U"NOTEMPTY", U"NOTEMPTY_ATSTART", U"LIMIT_DEPTH=", U"LIMIT_HEAP=", U"LIMIT_MATCH=",
        U"LIMIT_RECURSION=", U"CR", U"LF", U"CRLF", U"ANYCRLF", U"ANY", U"NUL", U"BSR_ANYCRLF",
        U"BSR_UNICODE"};
    const std::u32string_view view(pattern);
    size_t at = 0;
    for (bool more = true; more;) {
        more = false;
        if (view.substr(at, 2) != U"(*")
            break;
        for (std::u32string_view item : kLeading) {
            if (view.substr(at + 2, item.size()) != item)
                continue;
            size_t i = at + 2 + item.size();
            if (item.back() == U'=')
                while (i < view.size() && view[i] >= U'0' && view[i] <= U'9')
                    ++i;
            if (i < view.size() && view[i] == U')') {
                at = i + 1;
                more = true;
                break;
            }
        }
    }
    const std::u32string callout = U"(?C255)";
    calloutEnd = at + callout.size();
    return pattern.substr(0, at) + callout + U"(?:" + pattern.substr(at) + U"\\E)";
}

// Whether the item at pattern[at, at + length) compares with captured text.
bool isBackReference(std::u32string_view pattern, size_t at, size_t length)
{
    const std::u32string_view item = pattern.substr(std::min(at, pattern.size()), length);
    if (item.size() >= 2 && item[0] == U'\\')
        return (item[1] >= U'1' && item[1] <= U'9') || item[1] == U'g' || item[1] == U'k';
    return item.starts_with(U"(?P=");
}

// What the callout knows of one run: where the probe form's own callout is and which positions
// it passes over, and, for code made with a callout before every item, how far the steps ran.
struct Watch {
    bool probe = false;               // the probe form's callout is watched
    size_t calloutEnd = 0;
    size_t skipBelow = 0;             // positions before it are passed over
    size_t stopAbove = SIZE_MAX;      // a position after it ends the run
    int64_t charge = kStepLimit;      // for a position looked at
    size_t last = 0;                  // the last position looked at
    bool counting = false;            // the characters the steps run over are counted
    std::u32string_view pattern;      // the text the counted code was made from
    size_t attempt = SIZE_MAX;        // the start position of the attempt being counted
    size_t at = 0;                    // where that attempt was at the last callout
    int64_t characters = 0;           // run over in this run
    int64_t callouts = 0;             // counted in this run: each takes about as long as a step
    int64_t steps = 0;                // charged in this run besides
    int64_t allowance = 0;            // what this run may charge
    enum Stop { None, Passed, Spent } stop = None;

    int64_t charged() const { return steps + callouts + characters / kRunPerStep; }
};

int watchCallout(pcre2_callout_block *block, void *data)
{
    Watch &w = *static_cast<Watch *>(data);
    if (w.probe && block->callout_number == kProbeCallout && block->pattern_position == w.calloutEnd) {
        const size_t at = block->start_match;
        if (at > w.stopAbove) {
            w.stop = Watch::Passed;
            return PCRE2_ERROR_CALLOUT;
        }
        const bool passedOver = at < w.skipBelow;
        w.steps += passedOver ? kPassOverSteps : w.charge;
        if (w.charged() > w.allowance) {
            w.stop = Watch::Spent;
            return PCRE2_ERROR_CALLOUT;
        }
        if (passedOver)
            return 1; // this start position fails, the engine tries the next
        w.last = at;
        return 0;
    }
    if (!w.counting)
        return 0; // one of the pattern's own callouts
    // A callout comes before every item and after the last one of each group: how far the
    // attempt moved on since the last one is what the items in between ran over. Going back
    // costs nothing, running over the same characters again costs again.
    ++w.callouts;
    if (block->start_match != w.attempt) {
        w.attempt = block->start_match;
        w.at = block->start_match;
    }
    const size_t now = block->current_position;
    w.characters += now > w.at ? int64_t(now - w.at) : 0;
    w.at = now;
    // A back-reference compares at most the longest captured text, whether it matches or not.
    if (isBackReference(w.pattern, block->pattern_position, block->next_item_length)) {
        const PCRE2_SIZE *captured = block->offset_vector;
        for (uint32_t i = 1; i < block->capture_top; ++i)
            if (captured[2 * i] != PCRE2_UNSET && captured[2 * i + 1] > captured[2 * i])
                w.characters += int64_t(captured[2 * i + 1] - captured[2 * i]);
    }
    if (w.charged() > w.allowance) {
        w.stop = Watch::Spent;
        return PCRE2_ERROR_CALLOUT;
    }
    return 0;
}

// Puts the budget context back at rest, however a search ends.
struct BudgetSettings {
    pcre2_match_context *context;
    ~BudgetSettings()
    {
        pcre2_set_match_limit(context, uint32_t(kStepLimit));
        pcre2_set_callout(context, nullptr, nullptr);
    }
};

// The forms of a pattern that a budgeted search runs besides the pattern itself, each made
// when first needed. A window form is made for partial matching: it is searched in a window
// short of the text's end, and an attempt that runs into the window's end is reported as such.
enum class Form {
    Window,          // the pattern
    Probe,           // a callout at every start position
    ProbeWindow,
    Anchored,        // anchored at the start offset
    AnchoredWindow,
    CountedAnchored, // anchored, with a callout before every item
    CountedProbe,    // the probe form with a callout before every item
    Counted,         // the pattern with a callout before every item
    CountedAnchoredWindow,
};
constexpr size_t kForms = 9;

bool isWindow(Form form)
{
    return form == Form::Window || form == Form::ProbeWindow || form == Form::AnchoredWindow
        || form == Form::CountedAnchoredWindow;
}

bool isProbe(Form form)
{
    return form == Form::Probe || form == Form::ProbeWindow || form == Form::CountedProbe;
}

bool isCounted(Form form)
{
    return form == Form::CountedAnchored || form == Form::CountedProbe || form == Form::Counted
        || form == Form::CountedAnchoredWindow;
}

bool isAnchored(Form form)
{
    return form == Form::Anchored || form == Form::AnchoredWindow || form == Form::CountedAnchored
        || form == Form::CountedAnchoredWindow;
}

// One search from start under budget, answering as engineRun does.
//
// The plain run looks at every position with kStepLimit steps, and sees the text up to kWindow
// characters beyond the first position not yet known to fail. A window that ends before the
// text: nothing in it, and the search goes on in the next; an attempt that ran into its end,
// and the search goes on from that position. So no step of the plain run runs over more than
// the window.
//
// A position that needs more steps, or more of the text, is looked at alone until it ends; the
// search then goes on after it. Where the engine ran out of steps, the probe form finds which
// position it was, and it is looked at in a window of kAloneWindow characters with doubled
// limits, each attempt costing its limit once for every kRunPerStep characters of the window
// (any step may run over all of them). An attempt that runs past its window (in the plain run
// or alone) is made once more by a counted form over the rest of the text with the engine's own
// limit: it costs what its callouts count as it runs, and stops the search when the budget is
// spent. A pattern with \G (which must keep matching at start only) is always run from start,
// the probe form passing over the positions known to fail.
//
// code(form) gives the code of a form, or nullptr when it does not compile. When the probe
// form does not compile, a search that needs it is rerun from start by the counted form.
//
// findCostly: the plain run from start over the whole text, rest within the window, has
// already run out of steps.
template <class GetCode>
[[gnu::noinline]] int budgetedSearch(int64_t &remaining, const RegExCode &c, std::u32string_view subject,
                                     size_t start, uint32_t options, bool keepsStart, pcre2_match_data *data,
                                     pcre2_match_context *context, const size_t &calloutEnd, GetCode code,
                                     bool findCostly, size_t &shownUpTo, size_t startBefore, bool tightReach)
{
    BudgetSettings settings{context};
    const size_t size = subject.size();
    // What the callout watches, made when a form with callouts first runs: most searches end
    // in the plain run, which must not pay for setting it up.
    std::unique_ptr<Watch> watch;
    auto watched = [&]() -> Watch & {
        if (!watch) {
            watch = std::make_unique<Watch>();
            pcre2_set_callout(context, watchCallout, watch.get());
        }
        return *watch;
    };

    // One run of c, or of a form, over the text up to end: steps are paid first (the search
    // ends when they cannot be), then what the form's callout charges.
    auto engine = [&](const std::optional<Form> form, size_t from, size_t end, int64_t limit, int64_t steps) {
        const RegExCode *run = form ? code(*form) : &c;
        if (!run || steps > remaining) {
            remaining -= std::max<int64_t>(steps, 1); // spent, for good
            budgetSpent();
        }
        pcre2_set_match_limit(context, uint32_t(limit));
        const std::u32string_view shown = subject.substr(0, end);
        shownUpTo = std::max(shownUpTo, shown.size());
        const uint32_t given = from == start ? options : 0;
        if (!form || (!isProbe(*form) && !isCounted(*form))) {
            if (watch) // the pattern's own callouts are nothing to it
                watch->probe = watch->counting = false;
            remaining -= steps;
            return engineRun(*run, shown, from, given, data, context);
        }
        Watch &w = watched();
        w.probe = isProbe(*form);
        w.counting = isCounted(*form);
        w.calloutEnd = calloutEnd;
        w.pattern = run->source;
        w.attempt = SIZE_MAX;
        w.characters = 0;
        w.callouts = 0;
        w.steps = steps;
        w.allowance = remaining;
        w.stop = Watch::None;
        const int rc = engineRun(*run, shown, from, given, data, context);
        remaining -= w.charged();
        if (w.stop == Watch::Spent || remaining < 0)
            budgetSpent();
        return rc;
    };
    // Without the probe form: everything from start again, counted.
    auto rerunAll = [&] { return engine(Form::Counted, start, size, kMatchLimit, 0); };
    // Where an attempt that ran into the window's end began.
    auto partialStart = [&](size_t from, size_t end) {
        return std::clamp<size_t>(pcre2_get_ovector_pointer(data)[0], from, end);
    };

    size_t from = start;   // where the engine begins
    size_t resume = start; // the positions before it are known to fail
    // findCostly: the plain run ran out of steps at a position still to be found.
    for (;;) {
        // Nothing is asked of the positions from startBefore on.
        if (resume >= startBefore)
            return PCRE2_ERROR_NOMATCH;
        if (remaining < kStepLimit) {
            remaining -= kStepLimit; // spent, for good
            budgetSpent();
        }
        const size_t end = resume + std::min(kWindow, size - resume);
        const bool windowed = end < size;
        const bool plain = resume == from && !findCostly;
        int rc;
        if (plain) {
            rc = engine(windowed ? std::optional(Form::Window) : std::nullopt, from, end, kStepLimit, 0);
            if (rc != PCRE2_ERROR_MATCHLIMIT) {
                const size_t reached = rc > 0                      ? pcre2_get_startchar(data)
                                       : rc == PCRE2_ERROR_PARTIAL ? partialStart(from, end)
                                                                   : end;
                remaining -= (int64_t(std::min(reached, end) - from) + 1) * kStepLimit;
                if (remaining < 0)
                    budgetSpent();
            }
        } else {
            // The positions before resume are passed over; the plain run that ran out of steps
            // is paid by this one once more.
            const Form probe = windowed ? Form::ProbeWindow : Form::Probe;
            if (!code(probe))
                return rerunAll();
            Watch &w = watched();
            w.skipBelow = resume;
            w.stopAbove = SIZE_MAX;
            w.charge = kStepLimit;
            rc = engine(probe, from, end, kStepLimit, 0);
            findCostly = false;
        }

        size_t costly; // the position to look at alone
        bool counted;  // ... over the rest of the text, counted
        int64_t limit; // the steps it starts with
        if (rc == PCRE2_ERROR_NOMATCH && windowed) {
            resume = end; // nothing starts in this window
            if (!keepsStart)
                from = resume;
            continue;
        } else if (rc == PCRE2_ERROR_PARTIAL) {
            costly = partialStart(resume, end);
            if (costly > resume) {
                resume = costly; // the positions before it fail: it gets a window of its own
                if (!keepsStart)
                    from = resume;
                continue;
            }
            counted = true; // it runs far
            limit = kStepLimit;
        } else if (rc == PCRE2_ERROR_MATCHLIMIT) {
            if (plain) {
                findCostly = true; // the same run once more through the probe form
                continue;
            }
            costly = watch->last;
            if (costly >= startBefore)
                return PCRE2_ERROR_NOMATCH;
            counted = false;
            limit = 2 * kStepLimit;
        } else {
            return rc; // a match, none at all, or an error
        }

        // The costly position alone. The anchored form, started there, runs at full speed; a
        // pattern with \G must start at start, so the probe form passes over the positions
        // before it. With tightReach a counted attempt is shown a window that doubles while it
        // runs into its end (paying each time), so that the reach tells how far it looked.
        size_t countedWindow = kCountedWindow;
        for (;;) {
            // A counted attempt pays as it runs: it needs no limit of its own.
            if (counted)
                limit = kMatchLimit;
            const bool tight = counted && tightReach && !keepsStart && code(Form::CountedAnchoredWindow);
            const size_t shownAlone = tight ? countedWindow : counted ? size : kAloneWindow;
            const size_t alone = costly + std::min(shownAlone, size - costly);
            const bool aloneWindowed = alone < size;
            const int64_t steps = counted ? 0 : limit * runsOver(alone - costly);
            const Form anchored = counted ? (aloneWindowed ? Form::CountedAnchoredWindow : Form::CountedAnchored)
                : aloneWindowed             ? Form::AnchoredWindow
                                            : Form::Anchored;
            if (!keepsStart && code(anchored)) {
                rc = engine(anchored, costly, alone, limit, steps);
                if (rc == PCRE2_ERROR_NOMATCH)
                    break;
            } else {
                const Form probe = counted ? Form::CountedProbe : aloneWindowed ? Form::ProbeWindow : Form::Probe;
                if (!code(probe))
                    return rerunAll();
                Watch &w = watched();
                w.skipBelow = costly;
                w.stopAbove = costly;
                w.charge = steps;
                rc = engine(probe, from, alone, limit, 0);
                if ((rc == PCRE2_ERROR_CALLOUT && w.stop == Watch::Passed) || rc == PCRE2_ERROR_NOMATCH)
                    break; // nothing at it: on with the positions after it
            }
            if (rc == PCRE2_ERROR_PARTIAL) {
                if (counted)
                    countedWindow *= 2;
                counted = true;
            } else if (rc == PCRE2_ERROR_MATCHLIMIT && limit < kMatchLimit)
                limit = std::min<int64_t>(2 * limit, kMatchLimit);
            else
                return rc; // a match at it, or more than the engine allows
        }
        resume = costly + 1;
        if (!keepsStart)
            from = resume;
    }
}

// budgetedSearch, with the common case first and kept cheap: the first plain run finds a match,
// or finds none in a rest of the text within the window.
// quick: c or a form of it that only spares attempts, run when the rest is shown whole.
template <class GetCode>
int budgetedRun(int64_t &remaining, const RegExCode &c, const RegExCode &quick, std::u32string_view subject,
                size_t start, uint32_t options, bool keepsStart, pcre2_match_data *data,
                pcre2_match_context *context, const size_t &calloutEnd, GetCode code, size_t &shownUpTo,
                size_t startBefore, bool tightReach)
{
    const size_t size = subject.size();
    const bool windowed = size - start > kWindow;
    const RegExCode *first = windowed ? code(Form::Window) : &quick;
    if (remaining >= kStepLimit && first) {
        const size_t end = windowed ? start + kWindow : size;
        // The context rests at kStepLimit.
        shownUpTo = std::max(shownUpTo, end);
        const int rc = engineRun(*first, subject.substr(0, end), start, options, data, context);
        if (rc > 0 || (rc == PCRE2_ERROR_NOMATCH && !windowed)) {
            const size_t reached = rc > 0 ? pcre2_get_startchar(data) : end;
            remaining -= (int64_t(std::min(reached, end) - start) + 1) * kStepLimit;
            if (remaining < 0)
                budgetSpent();
            return rc;
        }
        if (rc == PCRE2_ERROR_MATCHLIMIT && !windowed)
            return budgetedSearch(remaining, c, subject, start, options, keepsStart, data, context, calloutEnd, code, true, shownUpTo,
                                  startBefore, tightReach);
    }
    // Anything else is taken from the start by the whole search.
    return budgetedSearch(remaining, c, subject, start, options, keepsStart, data, context, calloutEnd, code, false, shownUpTo,
                          startBefore, tightReach);
}

} // namespace

struct RegExBudgetAccess {
    static int64_t &remaining(RegExBudget &b) { return b.remaining_; }
    static RegExBudget *outer(const RegExBudget &b) { return b.outer_; }
    static int64_t &reach(RegExBudget &b) { return b.reach_; }
    static int64_t &lookBack(RegExBudget &b) { return b.lookBack_; }
};

RegExBudget::RegExBudget(std::int64_t steps) : remaining_(steps), outer_(installedBudget)
{
    installedBudget = this;
}

RegExBudget::~RegExBudget()
{
    installedBudget = outer_;
}

std::int64_t RegExBudget::steadyAbove()
{
    // Every check of a search wants at most one position's steps beyond what it then charges.
    return kStepLimit;
}

std::optional<RegExMatch> RegEx::Search()
{
    // One result object for every way out, so it is built in place in the caller's (a match
    // is a few hundred bytes). It is made holding a match and emptied on the ways out without
    // one: an optional made empty is cleared whole first, on every search.
    std::optional<RegExMatch> result(std::in_place);
    const RegExCode &c = compiled();
    const std::u32string_view text = subject_;
    const int start = std::max(SearchStartPosition, 0);
    // A rest shorter than any match: the engine would answer no match without looking.
    if (size_t(start) > text.size() || text.size() - size_t(start) < c.minLength) {
        result.reset();
        return result;
    }

    const uint32_t options = start == emptyMatchAt_ ? PCRE2_NOTEMPTY_ATSTART : 0;
    const int rc = checked(run(c, text, size_t(start), options));
    if (rc == 0) {
        result.reset();
        return result;
    }
    // run() left the offsets in this thread's match data.
    const PCRE2_SIZE *ovector = matchEnvironment().ovector();
    RegExMatch &match = *result;
    match.text_ = text_;
    match.base_ = int(subject_.data() - text_->data());
    const auto offset = [](PCRE2_SIZE at) { return at == PCRE2_UNSET ? -1 : int(at); };
    match.whole_[0] = offset(ovector[0]);
    match.whole_[1] = offset(ovector[1]);
    int first = 1;
    while (first < rc && ovector[2 * first] == PCRE2_UNSET && ovector[2 * first + 1] == PCRE2_UNSET)
        ++first;
    int *offsets = match.keep(first, rc);
    for (int i = 2 * first; i < 2 * rc; ++i)
        *offsets++ = offset(ovector[i]);

    SearchStartPosition = int(ovector[1]);
    emptyMatchAt_ = ovector[0] == ovector[1] ? SearchStartPosition : -1;
    return result;
}

namespace {

// The engine's set of the characters a match of pattern can begin with. With one first
// character that is a letter, the engine does not say whether it was asked for without case:
// the set then holds both of its cases and everything beyond Latin-1 (the Kelvin sign is a k)
// where widened, and there is none otherwise.
std::optional<RegEx::CharacterSet> firstSet(const std::u32string &pattern, RegExOptions options, bool widened)
{
    // What could make the pattern mean something else inside a larger one, or start its
    // match elsewhere than where its attempt starts being decided: numbered references and
    // recursion, conditions, verbs and callouts.
    for (size_t i = 0; i + 1 < pattern.size(); ++i) {
        const char32_t c = pattern[i];
        const char32_t next = pattern[i + 1];
        if (c == U'\\') {
            // A relative reference (\g{-1}, \g-1) means the same in the larger pattern.
            const bool relative = next == U'g' && i + 2 < pattern.size()
                && (pattern[i + 2] == U'-' || (pattern[i + 2] == U'{' && i + 3 < pattern.size() && pattern[i + 3] == U'-'));
            if ((next >= U'0' && next <= U'9') || (next == U'g' && !relative) || next == U'k')
                return std::nullopt;
            ++i;
        } else if (c == U'(' && (next == U'*' || next == U'?')) {
            if (next == U'*' || i + 2 >= pattern.size())
                return std::nullopt;
            const char32_t after = pattern[i + 2];
            if (after == U'(' || after == U'&' || after == U'R' || after == U'P' || after == U'C' || after == U'+'
                || after == U'-' || (after >= U'0' && after <= U'9'))
                return std::nullopt;
        }
    }
    const uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (options.CaseSensitive ? 0 : PCRE2_CASELESS)
        | (options.DotMatchAll ? PCRE2_DOTALL : 0);
    // Compiled apart, without the JIT and out of the cache: only what the engine learnt of its
    // first characters is wanted, once, when a definition is read.
    pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code *compiledAlone = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags,
                                              &error, &offset, context);
    pcre2_compile_context_free(context);
    if (!compiledAlone)
        return std::nullopt;
    RegExCode alone; // frees it
    alone.code = compiledAlone;
    const uint8_t *map = nullptr;
    if (pcre2_pattern_info(alone.code, PCRE2_INFO_FIRSTBITMAP, &map) == 0 && map) {
        std::copy_n(map, alone.firstMap.size(), alone.firstMap.begin());
        alone.hasFirstMap = true;
    }
    if (alone.hasFirstMap) {
        RegEx::CharacterSet set;
        set.bits = alone.firstMap;
        return set;
    }
    // One first character: taken when it has no other case (the engine does not say
    // whether it was asked for without case).
    uint32_t type = 0;
    uint32_t unit = 0;
    if (pcre2_pattern_info(alone.code, PCRE2_INFO_FIRSTCODETYPE, &type) == 0 && type == 1
        && pcre2_pattern_info(alone.code, PCRE2_INFO_FIRSTCODEUNIT, &unit) == 0 && unit < 128) {
        const bool letter = (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z');
        if (letter && !widened)
            return std::nullopt;
        RegEx::CharacterSet set;
        set.bits[unit / 8] |= uint8_t(1u << (unit % 8));
        if (letter) {
            const uint32_t other = unit ^ 0x20u;
            set.bits[other / 8] |= uint8_t(1u << (other % 8));
            set.bits[31] |= 0x80u;
        }
        return set;
    }
    return std::nullopt;
}

} // namespace

std::optional<RegEx::CharacterSet> RegEx::firstCharacters(const std::u32string &pattern, RegExOptions options)
{
    return firstSet(pattern, options, true);
}

namespace {

// "[...]" holding the set, for a set that is not empty.
std::u32string classOf(const RegEx::CharacterSet &set)
{
    const auto hex = [](uint32_t v) {
        static const char32_t digits[] = U"0123456789abcdef";
        std::u32string out = U"\\x{";
        for (int shift = 20; shift >= 0; shift -= 4)
            if (v >> shift || shift == 0)
                out += digits[(v >> shift) & 15];
        return out + U'}';
    };
    std::u32string out = U"[";
    for (uint32_t unit = 0; unit < 255; ++unit)
        if (set.has(unit))
            out += hex(unit);
    if (set.has(255))
        out += hex(255) + U'-' + hex(0x10FFFF);
    return out + U']';
}

} // namespace

std::u32string RegEx::firstCharacterGuard(const std::u32string &pattern, RegExOptions options)
{
    const std::optional<CharacterSet> set = firstSet(pattern, options, false);
    return set && !set->empty() ? U"(?=" + classOf(*set) + U")" : std::u32string();
}

bool RegEx::CharacterSet::empty() const
{
    return std::all_of(bits.begin(), bits.end(), [](uint8_t b) { return b == 0; });
}

RegEx::CharacterSet &RegEx::CharacterSet::operator|=(const CharacterSet &other)
{
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] |= other.bits[i];
    return *this;
}

RegEx::CharacterSet &RegEx::CharacterSet::operator&=(const CharacterSet &other)
{
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] &= other.bits[i];
    return *this;
}

RegEx::CharacterSet RegEx::CharacterSet::operator~() const
{
    CharacterSet out;
    for (size_t i = 0; i < bits.size(); ++i)
        out.bits[i] = uint8_t(~bits[i]);
    return out;
}

bool RegEx::CharacterSet::contains(const CharacterSet &other) const
{
    for (size_t i = 0; i < bits.size(); ++i)
        if (other.bits[i] & ~bits[i])
            return false;
    return true;
}

namespace {

// Whether pattern matches the one character c as a whole, by a code compiled apart.
class OneCharacterTest {
public:
    OneCharacterTest(const std::u32string &pattern, RegExOptions options)
    {
        pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
        int error = 0;
        PCRE2_SIZE offset = 0;
        const std::u32string whole = U"\\A(?:" + pattern + U")\\z";
        code_.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(whole.data()), whole.size(),
                                   PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (options.CaseSensitive ? 0 : PCRE2_CASELESS)
                                       | (options.DotMatchAll ? PCRE2_DOTALL : 0),
                                   &error, &offset, context);
        pcre2_compile_context_free(context);
        if (code_.code)
            data_ = pcre2_match_data_create_from_pattern(code_.code, nullptr);
    }
    ~OneCharacterTest() { pcre2_match_data_free(data_); }
    bool compiled() const { return data_ != nullptr; }
    bool matches(char32_t c) const
    {
        return data_ && pcre2_match(code_.code, reinterpret_cast<PCRE2_SPTR>(&c), 1, 0, 0, data_, nullptr) > 0;
    }

private:
    RegExCode code_; // frees it
    pcre2_match_data *data_ = nullptr;
};

} // namespace

const RegEx::CharacterSet &RegEx::wordCharacters()
{
    static const CharacterSet words = [] {
        CharacterSet set;
        const OneCharacterTest word(U"\\w", {true, true});
        for (char32_t c = 0; c < 255; ++c)
            if (word.matches(c))
                set.bits[c / 8] |= uint8_t(1u << (c % 8));
        // 255 stands for everything from it on: a word character there keeps the bit.
        for (const char32_t c : {char32_t(0xFF), char32_t(0x100), char32_t(0x3B1), char32_t(0x4E00)})
            if (word.matches(c))
                set.bits[31] |= 0x80u;
        return set;
    }();
    return words;
}

bool RegEx::matchesEveryWordCharacter(const std::u32string &item, RegExOptions options)
{
    // One class or one escape of a letter, nothing that could reach outside the character.
    const bool oneClass = item.size() >= 3 && item.front() == U'[' && item.back() == U']';
    const bool oneEscape = item.size() == 2 && item[0] == U'\\' && ((item[1] >= U'a' && item[1] <= U'z') || (item[1] >= U'A' && item[1] <= U'Z'));
    if (!oneClass && !oneEscape)
        return false;
    const OneCharacterTest test(item, options);
    if (!test.compiled())
        return false;
    const CharacterSet &words = wordCharacters();
    for (char32_t c = 0; c < 255; ++c)
        if (words.has(c) && !test.matches(c))
            return false;
    // Beyond Latin-1 only when \w knows such letters, which it does not without Unicode rules.
    return !words.has(255);
}

std::u32string RegEx::afterWordGuard(const CharacterSet &afterWord)
{
    const CharacterSet &words = wordCharacters();
    if (afterWord.contains(words))
        return {};
    if (afterWord.empty())
        return U"(?<!\\w)";
    return U"(?:(?<!\\w)|(?=" + classOf(afterWord) + U"))";
}

int RegEx::firstPossibleStart(const std::shared_ptr<const std::u32string> &text, int offset, int length, int start)
{
    const RegExCode &c = compiled();
    if (!c.hasFirstMap || !text || offset < 0 || length < 0 || size_t(offset) + size_t(length) > text->size()
        || start < 0)
        return -1;
    const char32_t *at = text->data() + offset;
    const uint8_t *units = c.firstUnits.data();
    for (int i = start; i < length; ++i)
        if (units[std::min<uint32_t>(uint32_t(at[i]), 255)])
            return i;
    return length;
}

std::optional<RegExMatch> RegEx::matchAtStart(const std::shared_ptr<const std::u32string> &text, int offset,
                                             int length, int start, int matchLength, int groups)
{
    return matchAfter(text, offset, length, start, start, matchLength, groups);
}

std::optional<RegExMatch> RegEx::matchAfter(const std::shared_ptr<const std::u32string> &text, int offset,
                                            int length, int searchFrom, int start, int matchLength, int groups)
{
    // Made holding a match and emptied on the ways out without one, as in Search().
    std::optional<RegExMatch> result(std::in_place);
    if (groups < 0 || groups + 1 > kMadeSubExpressions) {
        compiled();
        result.reset();
        return result;
    }
    if (!passMatchAfter(text, offset, length, searchFrom, start, matchLength)) {
        result.reset();
        return result;
    }
    RegExMatch &match = *result;
    match.text_ = text_;
    match.base_ = offset;
    match.whole_[0] = start;
    match.whole_[1] = start + matchLength;
    int *offsets = match.keep(1, groups + 1);
    for (int i = 0; i < groups; ++i) {
        *offsets++ = start;
        *offsets++ = start + matchLength;
    }
    return result;
}

bool RegEx::passMatchAtStart(const std::shared_ptr<const std::u32string> &text, int offset, int length, int start,
                             int matchLength)
{
    return passMatchAfter(text, offset, length, start, start, matchLength);
}

bool RegEx::chargeMadeMatch(int offset, std::size_t partSize, int searchFrom, int start, std::int64_t cost)
{
    int64_t available = INT64_MAX;
    for (RegExBudget *b = installedBudget; b; b = RegExBudgetAccess::outer(*b))
        available = std::min(available, RegExBudgetAccess::remaining(*b));
    if (available < kStepLimit || available - cost < 0)
        return false;
    const bool windowed = partSize - size_t(searchFrom) > kWindow;
    // A match past the start is left to the engine when the first run sees a window.
    if (windowed && searchFrom != start)
        return false;
    if (windowed) {
        const std::shared_ptr<const RegExCode> &made = forms_[size_t(Form::Window)];
        if (!(made ? made->code != nullptr : makeForm(size_t(Form::Window)) != nullptr))
            return false;
    }
    const int64_t shown = int64_t(offset) + int64_t(windowed ? size_t(start) + kWindow : partSize);
    for (RegExBudget *b = installedBudget; b; b = RegExBudgetAccess::outer(*b)) {
        RegExBudgetAccess::remaining(*b) -= cost;
        RegExBudgetAccess::reach(*b) = std::max(RegExBudgetAccess::reach(*b), shown);
    }
    return true;
}

bool RegEx::passMatchAfter(const std::shared_ptr<const std::u32string> &text, int offset, int length, int searchFrom,
                           int start, int matchLength)
{
    compiled();
    const std::shared_ptr<const std::u32string> &given = text ? text : emptyText();
    const std::u32string_view part = std::u32string_view(*given).substr(size_t(offset), size_t(length));
    if (start < 0 || searchFrom < 0 || searchFrom > start || matchLength < 0
        || size_t(start) + size_t(matchLength) > part.size())
        return false;
    if (RegExBudget *const innermost = installedBudget) {
        // What budgetedRun's first run charges for a match found at start, and how far it
        // shows the engine; a search it would not make that way is left to the caller.
        const int64_t cost = (int64_t(start) - searchFrom + 1) * kStepLimit;
        const bool windowed = part.size() - size_t(searchFrom) > kWindow;
        if (windowed || RegExBudgetAccess::outer(*innermost)) [[unlikely]] {
            if (!chargeMadeMatch(offset, part.size(), searchFrom, start, cost))
                return false;
        } else {
            // The highlighting's one budget, the rest of the text shown whole: kept short, as
            // it comes for every blank run of a line.
            int64_t &remaining = RegExBudgetAccess::remaining(*innermost);
            if (remaining < kStepLimit || remaining - cost < 0)
                return false;
            remaining -= cost;
            int64_t &reach = RegExBudgetAccess::reach(*innermost);
            reach = std::max(reach, int64_t(offset) + int64_t(part.size()));
        }
    }
    setSubject(given, part);
    SearchStartPosition = start + matchLength;
    emptyMatchAt_ = matchLength == 0 ? SearchStartPosition : -1;
    return true;
}

void RegEx::forgetText()
{
    text_ = emptyText();
    subject_ = *text_;
    emptyMatchAt_ = -1;
    SearchStartPosition = 0;
}

bool RegEx::matches(std::u32string_view text)
{
    const RegExCode &c = compiled();
    return text.size() >= c.minLength && checked(run(c, text, 0, 0)) > 0;
}

bool RegEx::matchStartsIn(std::u32string_view text, std::size_t from, std::size_t before)
{
    const RegExCode &c = compiled();
    if (from >= before || from > text.size() || text.size() - from < c.minLength)
        return false;
    // The window walk is what stops at before: a search without a budget gets one that no
    // search comes near.
    std::optional<RegExBudget> unlimited;
    if (!installedBudget)
        unlimited.emplace(std::numeric_limits<std::int64_t>::max() / 4);
    return checked(run(c, text, from, 0, before, true)) > 0;
}

int RegEx::run(const RegExCode &c, std::u32string_view subject, std::size_t start, uint32_t options,
               std::size_t startBefore, bool tightReach)
{
    MatchEnvironment &environment = matchEnvironment();
    pcre2_match_data *data = environment.dataFor(c);
    if (!installedBudget)
        return engineRun(quick(c), subject, start, options, data, environment.context());
    // Every installed budget pays: the search may use what the scarcest one has left.
    // How far the engine was shown, counted in the searched text (a part lies where it lies in it).
    const int64_t base = subject.data() >= text_->data() && subject.data() <= text_->data() + text_->size()
        ? int64_t(subject.data() - text_->data())
        : 0;
    RegExBudget &innermost = *installedBudget;
    if (!RegExBudgetAccess::outer(innermost)) [[likely]] {
        // One budget (the highlighting's), and budgetedRun's first run is all it would make:
        // made and charged here just as there, without the general bookkeeping. Anything else
        // goes the whole way below, which makes that run once more (it charged nothing).
        int64_t &remaining = RegExBudgetAccess::remaining(innermost);
        const bool windowed = subject.size() - start > kWindow;
        const RegExCode &quickCode = quick(c);
        const RegExCode *first = &quickCode;
        if (windowed) {
            const std::shared_ptr<const RegExCode> &made = forms_[size_t(Form::Window)];
            first = made && made->code ? made.get() : nullptr;
        }
        if (first && remaining >= kStepLimit) {
            int64_t &lookBack = RegExBudgetAccess::lookBack(innermost);
            lookBack = std::max({lookBack, c.lookBack, quickCode.lookBack, first->lookBack});
            const size_t end = windowed ? start + kWindow : subject.size();
            // The context rests at kStepLimit.
            const int rc = engineRun(*first, subject.substr(0, end), start, options, data, environment.budgetContext());
            if (rc > 0 || (rc == PCRE2_ERROR_NOMATCH && !windowed)) {
                int64_t &reach = RegExBudgetAccess::reach(innermost);
                reach = std::max(reach, base + int64_t(end));
                const size_t reached = rc > 0 ? pcre2_get_startchar(data) : end;
                remaining -= (int64_t(std::min(reached, end) - start) + 1) * kStepLimit;
                if (remaining < 0)
                    budgetSpent();
                if (rc > 0 && environment.ovector()[0] >= startBefore)
                    return PCRE2_ERROR_NOMATCH;
                return rc;
            }
        }
    }
    struct Payment {
        int64_t available = INT64_MAX;
        int64_t remaining = 0;
        int64_t base = 0;
        size_t shown = 0;
        ~Payment()
        {
            for (RegExBudget *b = installedBudget; b; b = RegExBudgetAccess::outer(*b)) {
                RegExBudgetAccess::remaining(*b) -= available - remaining;
                RegExBudgetAccess::reach(*b) = std::max(RegExBudgetAccess::reach(*b), base + int64_t(shown));
            }
        }
    } payment;
    payment.base = base;
    const RegExCode &quickCode = quick(c);
    const int64_t back = std::max(c.lookBack, quickCode.lookBack);
    for (RegExBudget *b = installedBudget; b; b = RegExBudgetAccess::outer(*b)) {
        RegExBudgetAccess::lookBack(*b) = std::max(RegExBudgetAccess::lookBack(*b), back);
        payment.available = std::min(payment.available, RegExBudgetAccess::remaining(*b));
    }
    payment.remaining = payment.available;
    // The probe code has the same groups, so the same match data serves it.
    const int rc = budgetedRun(payment.remaining, c, quickCode, subject, start, options, keepsStart_, data, environment.budgetContext(),
                       probeCalloutEnd_, [this](Form form) -> const RegExCode * {
                           const std::shared_ptr<const RegExCode> &made = forms_[size_t(form)];
                           const RegExCode *code = !made ? makeForm(size_t(form)) : made->code ? made.get() : nullptr;
                           if (code)
                               for (RegExBudget *b = installedBudget; b; b = RegExBudgetAccess::outer(*b))
                                   RegExBudgetAccess::lookBack(*b) = std::max(RegExBudgetAccess::lookBack(*b), code->lookBack);
                           return code;
                       }, payment.shown, startBefore, tightReach);
    // A match found beyond the positions asked about counts as none.
    if (rc > 0 && environment.ovector()[0] >= startBefore)
        return PCRE2_ERROR_NOMATCH;
    return rc;
}

const RegExCode *RegEx::makeForm(std::size_t index)
{
    static_assert(std::tuple_size_v<decltype(forms_)> == kForms);
    const Form form = Form(index);
    uint32_t options = codeOptions_;
    if (isAnchored(form))
        options |= PCRE2_ANCHORED;
    // Counted forms run over the rest of the text: a look for a required character would scan
    // it at every costly position, unpaid. (The others see a window at most.)
    if (isCounted(form))
        options |= PCRE2_NO_START_OPTIMIZE | PCRE2_AUTO_CALLOUT;
    std::shared_ptr<const RegExCode> &made = forms_[index];
    made = codeCache().get(isProbe(form) ? probePattern(source(), probeCalloutEnd_) : source(), options,
                           isWindow(form));
    return made->code ? made.get() : nullptr;
}

} // namespace fw
