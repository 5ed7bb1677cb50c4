#include "framework/RegEx.h"

#include "framework/Exception.h"

#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <QString>

#include <algorithm>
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
    code_.reset();
}

const RegExCode &RegEx::compiled()
{
    const uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF
                             | (Options.CaseSensitive ? 0 : PCRE2_CASELESS)
                             | (Options.DotMatchAll ? PCRE2_DOTALL : 0);
    if (!code_ || codeOptions_ != options) {
        code_ = codeCache().get(pattern_, options);
        codeOptions_ = options;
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

// One engine run over subject from start; the offsets are left in data. Raises for an engine
// failure (limits, stack), answers 0 when nothing matches.
int runEngine(const RegExCode &c, std::u32string_view subject, size_t start, uint32_t options,
              pcre2_match_data *data, pcre2_match_context *context)
{
    static constexpr char32_t kNothing[1] = {U'\0'};
    const auto *units = reinterpret_cast<PCRE2_SPTR>(subject.empty() ? kNothing : subject.data());
    // The JIT entry answers exactly as pcre2_match, which only adds per-call checks before
    // handing over to it (it falls back to the interpreter only for options never given here).
    const int rc = c.jit ? pcre2_jit_match(c.code, units, subject.size(), start, options, data, context)
                         : pcre2_match(c.code, units, subject.size(), start, options, data, context);
    if (rc == PCRE2_ERROR_NOMATCH)
        return 0;
    if (rc <= 0)
        throw RegExException(QStringLiteral("Regular expression search failed: %1")
                                 .arg(engineMessage(rc)));
    return rc;
}

} // namespace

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

    MatchEnvironment &environment = matchEnvironment();
    pcre2_match_data *data = environment.dataFor(c);
    const uint32_t options = start == emptyMatchAt_ ? PCRE2_NOTEMPTY_ATSTART : 0;
    const int rc = runEngine(c, text, size_t(start), options, data, environment.context());
    if (rc == 0)
        return result;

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

bool RegEx::matches(std::u32string_view text)
{
    const RegExCode &c = compiled();
    MatchEnvironment &environment = matchEnvironment();
    return runEngine(c, text, 0, 0, environment.dataFor(c), environment.context()) > 0;
}

} // namespace fw
