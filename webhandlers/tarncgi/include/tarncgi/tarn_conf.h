/* The framework's view of the appliance settings for a handler. It holds nothing of its own yet:
 * handlers that keep one only build and drop it with the handler. */
#ifndef TARNCGI_TARN_CONF_H
#define TARNCGI_TARN_CONF_H

class TarnConf {
  public:
    TarnConf() = default;
    ~TarnConf() = default;
    TarnConf(const TarnConf &) = delete;
    TarnConf &operator=(const TarnConf &) = delete;
};

#endif
