// Owning pointers for handles of C libraries (GLib and GObject, WebKitGTK, libcurl,
// libarchive): each frees its handle with the library's own function when it goes out of
// scope, so no early return leaks one. Neutral: the caller includes the library.
//
//   Owned<GError, g_error_free> error;       Owned<WebKitWebContext, g_object_unref> context;
//   Owned<CURL, curl_easy_cleanup> easy;     Owned<archive, archive_read_free> reader;
#pragma once
#include <memory>

namespace nuvo {

template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* handle) const {
    Free(handle);
  }
};

template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

// For out-parameters (GError**): `call(..., out(error))` stores into the owner.
template <class T, auto Free>
class OutParam {
 public:
  explicit OutParam(Owned<T, Free>& owner) : owner_(owner) {}
  ~OutParam() { owner_.reset(raw_); }
  OutParam(const OutParam&) = delete;
  OutParam& operator=(const OutParam&) = delete;
  operator T**() { return &raw_; }

 private:
  Owned<T, Free>& owner_;
  T* raw_ = nullptr;
};

template <class T, auto Free>
OutParam<T, Free> out(Owned<T, Free>& owner) {
  return OutParam<T, Free>(owner);
}

}  // namespace nuvo
