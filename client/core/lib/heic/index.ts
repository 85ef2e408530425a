// Phone photos arrive as HEIC, which no page can draw or the service read: every upload of a
// photo converts it here first.
export { asJpegIfHeic, isHeic, NOT_CONVERTED, DEFAULT_JPEG_QUALITY, type ConvertOptions, type Decoder, type Encoder } from './heic';
