#include "framework/RegEx.h"

#include "framework/Exception.h"

#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <QString>

#include <algorithm>
#include <climits>
#include <list>
#include <mutex>
#include <unordered_map>

namespace fw {

namespace {

// Per search and start position; generous for real patterns, a few tens of milliseconds for a
// runaway one.
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 16 * 1024 * 1024;
constexpr size_t kCacheCapacity = 256;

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
    bool jit = false;   // JIT-compiled: searched through the JIT entry directly
    QString error;      // why the pattern did not compile
    ~RegExCode() { pcre2_code_free(code); }
};

namespace {

std::shared_ptr<const RegExCode> compile(const std::u32string &pattern, uint32_t options)
{
    auto out = std::make_shared<RegExCode>();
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
    // Without JIT the interpreter runs.
    out->jit = pcre2_jit_compile(out->code, PCRE2_JIT_COMPLETE) == 0;
    return out;
}

// Least recently used entries leave first; objects keep the code they hold.
class CodeCache {
public:
    std::shared_ptr<const RegExCode> get(const std::u32string &pattern, uint32_t options)
    {
        std::lock_guard lock(mutex_);
        // Looked up without copying the pattern: objects made per call (marker and symbol
        // searches) hit the cache on every line.
        if (auto it = index_.find(KeyView{pattern, options}); it != index_.end()) {
            entries_.splice(entries_.begin(), entries_, it->second);
            return it->second->second;
        }
        Key key{pattern, options};
        auto code = compile(pattern, options);
        entries_.emplace_front(key, code);
        index_.emplace(std::move(key), entries_.begin());
        if (entries_.size() > kCacheCapacity) {
            index_.erase(entries_.back().first);
            entries_.pop_back();
        }
        return code;
    }

private:
    using Key = std::pair<std::u32string, uint32_t>;
    using KeyView = std::pair<std::u32string_view, uint32_t>;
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

// Limits, JIT stack and match data for the searches of one thread.
class MatchEnvironment {
public:
    MatchEnvironment()
        : context_(pcre2_match_context_create(nullptr)),
          jitStack_(pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr))
    {
        pcre2_set_match_limit(context_, kMatchLimit);
        pcre2_set_heap_limit(context_, kHeapLimitKiB);
        if (jitStack_)
            pcre2_jit_stack_assign(context_, nullptr, jitStack_);
    }
    ~MatchEnvironment()
    {
        pcre2_match_data_free(data_);
        pcre2_jit_stack_free(jitStack_);
        pcre2_match_context_free(context_);
    }
    MatchEnvironment(const MatchEnvironment &) = delete;
    MatchEnvironment &operator=(const MatchEnvironment &) = delete;

    pcre2_match_context *context() const { return context_; }

    pcre2_match_data *dataFor(const RegExCode &code)
    {
        if (!data_ || pairs_ < code.pairs) {
            pcre2_match_data_free(data_);
            pairs_ = code.pairs;
            data_ = pcre2_match_data_create(pairs_, nullptr);
            if (!data_)
                throw std::bad_alloc();
        }
        return data_;
    }

private:
    pcre2_match_context *context_;
    pcre2_jit_stack *jitStack_;
    pcre2_match_data *data_ = nullptr;
    uint32_t pairs_ = 0;
};

MatchEnvironment &matchEnvironment()
{
    thread_local MatchEnvironment environment;
    return environment;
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
    return text_->substr(size_t(base_ + offsets()[2 * i]), size_t(length));
}

RegEx::RegEx() : text_(emptyText()), subject_(*text_) {}

void RegEx::setSearchPattern(std::u32string pattern)
{
    pattern_ = std::move(pattern);
    keepsStart_ = pattern_.find(U"\\G") != std::u32string::npos;
    code_.reset();
    probeCode_.reset();
    anchoredCode_.reset();
}

const RegExCode &RegEx::compiled()
{
    const uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF
                             | (Options.CaseSensitive ? 0 : PCRE2_CASELESS)
                             | (Options.DotMatchAll ? PCRE2_DOTALL : 0);
    if (!code_ || codeOptions_ != options) {
        code_ = codeCache().get(pattern_, options);
        codeOptions_ = options;
        probeCode_.reset();
        anchoredCode_.reset();
    }
    if (!code_->code)
        throw RegExException(code_->error);
    return *code_;
}

void RegEx::setSubject(const std::shared_ptr<const std::u32string> &text, std::u32string_view part)
{
    if (text != text_ || part.data() != subject_.data() || part.size() != subject_.size()) {
        // The remembered empty match only counts in the same text.
        if (emptyMatchAt_ >= 0 && part != subject_)
            emptyMatchAt_ = -1;
        text_ = text;
        subject_ = part;
    }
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
// in data.
int engineRun(const RegExCode &c, std::u32string_view subject, size_t start, uint32_t options,
              pcre2_match_data *data, pcre2_match_context *context)
{
    static constexpr char32_t kNothing[1] = {U'\0'};
    const auto *units = reinterpret_cast<PCRE2_SPTR>(subject.empty() ? kNothing : subject.data());
    // The JIT entry answers exactly as pcre2_match, which only adds per-call checks before
    // handing over to it (it falls back to the interpreter only for options never given here).
    return c.jit ? pcre2_jit_match(c.code, units, subject.size(), start, options, data, context)
                 : pcre2_match(c.code, units, subject.size(), start, options, data, context);
}

// Raises for an engine failure (limits, stack), answers 0 when nothing matched.
int checked(int rc)
{
    if (rc == PCRE2_ERROR_NOMATCH)
        return 0;
    if (rc <= 0)
        throw RegExException(QStringLiteral("Regular expression search failed: %1")
                                 .arg(engineMessage(rc)));
    return rc;
}

// ---- Budgets --------------------------------------------------------------------------------

// Steps a start position may take before it is looked at alone. Ordinary patterns stay far
// below (the bundled definitions need at most a few dozen); each doubling costs a rerun.
constexpr int64_t kStepLimit = 16;
constexpr uint32_t kProbeCallout = 255;
// A position passed over by the probe's callout costs about as much time as this many steps.
constexpr int64_t kPassOverSteps = 4;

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

// What the probe callout knows of one run.
struct Probe {
    size_t calloutEnd = 0;
    size_t skipBelow = 0;             // positions before it are passed over
    size_t stopAbove = SIZE_MAX;      // a position after it ends the run
    int64_t limit = kStepLimit;       // steps charged for a position looked at
    int64_t steps = 0;                // charged in this run
    int64_t allowance = 0;            // what this run may charge
    size_t last = 0;                  // the last position looked at
    enum Stop { None, Passed, Spent } stop = None;
};

int probeCallout(pcre2_callout_block *block, void *data)
{
    Probe &p = *static_cast<Probe *>(data);
    if (block->callout_number != kProbeCallout || block->pattern_position != p.calloutEnd)
        return 0; // one of the pattern's own callouts
    const size_t at = block->start_match;
    if (at > p.stopAbove) {
        p.stop = Probe::Passed;
        return PCRE2_ERROR_CALLOUT;
    }
    const bool passedOver = at < p.skipBelow;
    p.steps += passedOver ? kPassOverSteps : p.limit;
    if (p.steps > p.allowance) {
        p.stop = Probe::Spent;
        return PCRE2_ERROR_CALLOUT;
    }
    if (passedOver)
        return 1; // this start position fails, the engine tries the next
    p.last = at;
    return 0;
}

// Puts the engine's own limit back and takes the callout away, however a run ends.
struct BudgetSettings {
    pcre2_match_context *context;
    ~BudgetSettings()
    {
        pcre2_set_match_limit(context, kMatchLimit);
        pcre2_set_callout(context, nullptr, nullptr);
    }
};

// One search from start under budget, answering as engineRun does. Every position first gets
// kStepLimit steps. When one needs more, the probe code finds which, that position alone is run
// again with doubled limits, and the search goes on after it: from the next position, or, for a
// pattern with \G (which must keep matching at start only), from start again with the positions
// before passing over. probe() gives the probe code and where its callout is, or nullptr when the
// probe form does not compile; then the whole search is rerun with doubled limits, each position
// paying the limit.
template <class GetProbe, class GetAnchored>
int budgetedRun(int64_t &remaining, const RegExCode &c, std::u32string_view subject, size_t start,
                uint32_t options, bool keepsStart, pcre2_match_data *data, pcre2_match_context *context,
                GetProbe probe, GetAnchored anchored)
{
    BudgetSettings settings{context};
    const RegExCode *probeCode = nullptr;
    Probe p;
    auto probeRun = [&](size_t from, int64_t limit) {
        p.limit = limit;
        p.steps = 0;
        p.stop = Probe::None;
        p.allowance = remaining;
        pcre2_set_match_limit(context, uint32_t(limit));
        const int rc = engineRun(*probeCode, subject, from, from == start ? options : 0, data, context);
        remaining -= p.steps;
        if (p.stop == Probe::Spent)
            budgetSpent();
        return rc;
    };

    size_t from = start;   // where the engine begins
    size_t resume = start; // the positions before it are known to fail
    for (;;) {
        if (remaining < kStepLimit) {
            remaining -= kStepLimit; // spent, for good
            budgetSpent();
        }
        if (resume == from) {
            pcre2_set_match_limit(context, uint32_t(kStepLimit));
            const int rc = engineRun(c, subject, from, from == start ? options : 0, data, context);
            if (rc != PCRE2_ERROR_MATCHLIMIT) {
                const size_t end = rc > 0 ? pcre2_get_startchar(data) : subject.size();
                remaining -= (int64_t(end - from) + 1) * kStepLimit;
                if (remaining < 0)
                    budgetSpent();
                return rc;
            }
        }
        if (!probeCode) {
            size_t calloutEnd = 0;
            probeCode = probe(calloutEnd);
            if (!probeCode) {
                const int64_t positions = int64_t(subject.size() - start) + 1;
                for (int64_t limit = 2 * kStepLimit;; limit = std::min<int64_t>(2 * limit, kMatchLimit)) {
                    remaining -= positions * limit;
                    if (remaining < 0)
                        budgetSpent();
                    pcre2_set_match_limit(context, uint32_t(limit));
                    const int rc = engineRun(c, subject, start, options, data, context);
                    if (rc != PCRE2_ERROR_MATCHLIMIT || limit == kMatchLimit)
                        return rc;
                }
            }
            p.calloutEnd = calloutEnd;
            pcre2_set_callout(context, probeCallout, &p);
        }
        // Which position needs more (the plain run that failed is paid by this one once more).
        p.skipBelow = resume;
        p.stopAbove = SIZE_MAX;
        int rc = probeRun(from, kStepLimit);
        if (rc != PCRE2_ERROR_MATCHLIMIT)
            return rc;
        const size_t q = p.last;
        // q alone: the pattern compiled anchored, started at q, runs at full speed; one with \G
        // must start at start, so the probe passes over the positions before q.
        const RegExCode *alone = keepsStart ? nullptr : anchored();
        p.skipBelow = q;
        p.stopAbove = q;
        for (int64_t limit = 2 * kStepLimit;; limit = std::min<int64_t>(2 * limit, kMatchLimit)) {
            if (alone) {
                remaining -= limit;
                if (remaining < 0)
                    budgetSpent();
                pcre2_set_match_limit(context, uint32_t(limit));
                rc = engineRun(*alone, subject, q, q == start ? options : 0, data, context);
                if (rc == PCRE2_ERROR_NOMATCH)
                    break;
            } else {
                rc = probeRun(from, limit);
                if (rc == PCRE2_ERROR_CALLOUT && p.stop == Probe::Passed)
                    break; // nothing at q: on with the positions after it
            }
            if (rc != PCRE2_ERROR_MATCHLIMIT || limit == kMatchLimit)
                return rc; // a match at q, none at all, or more than the engine allows
        }
        resume = q + 1;
        if (!keepsStart)
            from = resume;
    }
}

} // namespace

struct RegExBudgetAccess {
    static int64_t &remaining(RegExBudget &b) { return b.remaining_; }
    static RegExBudget *outer(const RegExBudget &b) { return b.outer_; }
};

RegExBudget::RegExBudget(std::int64_t steps) : remaining_(steps), outer_(installedBudget)
{
    installedBudget = this;
}

RegExBudget::~RegExBudget()
{
    installedBudget = outer_;
}

std::optional<RegExMatch> RegEx::Search()
{
    // One result object for every way out, so it is built in place in the caller's (a match
    // is a few hundred bytes).
    std::optional<RegExMatch> result;
    const RegExCode &c = compiled();
    const std::u32string_view text = subject_;
    const int start = std::max(SearchStartPosition, 0);
    if (size_t(start) > text.size())
        return result;

    const uint32_t options = start == emptyMatchAt_ ? PCRE2_NOTEMPTY_ATSTART : 0;
    const int rc = checked(run(c, text, size_t(start), options));
    if (rc == 0)
        return result;
    pcre2_match_data *data = matchEnvironment().dataFor(c);

    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data);
    RegExMatch &match = result.emplace();
    match.text_ = text_;
    match.base_ = int(subject_.data() - text_->data());
    match.count_ = rc;
    int *offsets = match.inline_.data();
    if (2 * rc > RegExMatch::kInlineOffsets) {
        match.heap_.resize(size_t(2 * rc));
        offsets = match.heap_.data();
    }
    for (int i = 0; i < 2 * rc; ++i)
        offsets[i] = ovector[i] == PCRE2_UNSET ? -1 : int(ovector[i]);

    SearchStartPosition = int(ovector[1]);
    emptyMatchAt_ = ovector[0] == ovector[1] ? SearchStartPosition : -1;
    return result;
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
    return checked(run(compiled(), text, 0, 0)) > 0;
}

int RegEx::run(const RegExCode &c, std::u32string_view subject, std::size_t start, uint32_t options)
{
    MatchEnvironment &environment = matchEnvironment();
    pcre2_match_data *data = environment.dataFor(c);
    if (!installedBudget)
        return engineRun(c, subject, start, options, data, environment.context());
    // Every installed budget pays: the search may use what the scarcest one has left.
    struct Payment {
        int64_t available = INT64_MAX;
        int64_t remaining = 0;
        ~Payment()
        {
            for (RegExBudget *b = installedBudget; b; b = RegExBudgetAccess::outer(*b))
                RegExBudgetAccess::remaining(*b) -= available - remaining;
        }
    } payment;
    for (RegExBudget *b = installedBudget; b; b = RegExBudgetAccess::outer(*b))
        payment.available = std::min(payment.available, RegExBudgetAccess::remaining(*b));
    payment.remaining = payment.available;
    // The probe code has the same groups, so the same match data serves it.
    return budgetedRun(payment.remaining, c, subject, start, options, keepsStart_, data,
                       environment.context(), [&](size_t &calloutEnd) -> const RegExCode * {
                           if (!probeCode_)
                               probeCode_ = codeCache().get(probePattern(pattern_, probeCalloutEnd_), codeOptions_);
                           calloutEnd = probeCalloutEnd_;
                           return probeCode_->code ? probeCode_.get() : nullptr;
                       },
                       [&]() -> const RegExCode * {
                           if (!anchoredCode_)
                               anchoredCode_ = codeCache().get(pattern_, codeOptions_ | PCRE2_ANCHORED);
                           return anchoredCode_->code ? anchoredCode_.get() : nullptr;
                       });
}

} // namespace fw
