// What the service and its demo seed may call: a caller dialling a practice line.
export { placeInboundCall, type InboundCall } from './routes.js';
export { speak } from './voice.js';
